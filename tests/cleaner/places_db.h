#pragma once
// Firefox's places.sqlite as the tests build it: the tables Firefox has, in WAL mode as Firefox
// keeps it, with a bookmarked place, two places known only from history, their visits, typed
// input, page metadata, annotations and origins, and 1,500 more places known from one visit each.

#include <sqlite3.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace velmora::test {

enum class PlacesSchema {
    current,
    without_metadata,              // before page metadata was kept
    without_metadata_and_origins,  // older still
};

inline void PrintTo(PlacesSchema schema, std::ostream* out) {
    *out << (schema == PlacesSchema::current            ? "current schema"
             : schema == PlacesSchema::without_metadata ? "schema without page metadata"
                                                        : "schema without page metadata and origins");
}

// The URL only history knows; after cleaning it must not be anywhere in the file.
inline constexpr const char* HISTORY_ONLY_URL = "https://private-history.example/secret-page";

void create_places(const std::filesystem::path& file, PlacesSchema schema = PlacesSchema::current);

// An open connection of the test's own.
class Sqlite {
  public:
    explicit Sqlite(const std::filesystem::path& file);
    ~Sqlite();
    Sqlite(const Sqlite&) = delete;
    Sqlite& operator=(const Sqlite&) = delete;
    void exec(const std::string& sql);
    // The rows of a query, each row's values joined by "|", rows by "\n".
    std::string rows(const std::string& sql);
    long long number(const std::string& sql);

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace velmora::test
