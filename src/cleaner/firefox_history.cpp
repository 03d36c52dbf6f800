// Firefox keeps history and bookmarks in one database, places.sqlite: the history is deleted from
// inside it, so that bookmarked places survive.

#include <stdexcept>

#include "cleaner/cleaner.h"
#include "cleaner/sqlite_api.h"
#include "common/path_text.h"

namespace fs = std::filesystem;

namespace velmora {
namespace {

constexpr int BUSY_TIMEOUT_MS = 2000;

// Run in this order inside one transaction.
constexpr const char* HISTORY_STATEMENTS[] = {
    "DELETE FROM moz_historyvisits",
    "DELETE FROM moz_inputhistory",
    "DELETE FROM moz_places_metadata",
    "DELETE FROM moz_places WHERE id NOT IN (SELECT fk FROM moz_bookmarks WHERE fk IS NOT NULL)",
    "UPDATE moz_places SET visit_count = 0, last_visit_date = NULL",
    "DELETE FROM moz_annos WHERE place_id NOT IN (SELECT id FROM moz_places)",
    "DELETE FROM moz_origins WHERE id NOT IN (SELECT origin_id FROM moz_places)",
};

class Database {
  public:
    explicit Database(const fs::path& file) {
#ifdef _WIN32
        std::string name = path_to_text(file);  // SQLite takes UTF-8 file names on Windows
#else
        std::string name = file.native();  // and the bytes of the name elsewhere
#endif
        // Without SQLITE_OPEN_CREATE: a database that vanished is not made anew.
        int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw std::runtime_error(message);
        }
        sqlite3_busy_timeout(db_, BUSY_TIMEOUT_MS);
    }
    ~Database() {
        sqlite3_close_v2(db_);
    }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Empty text on success, else the database's error text.
    std::string execute(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK) {
            return {};
        }
        std::string message = sqlite3_errmsg(db_);
        return message.empty() ? "database error" : message;
    }
    void execute_or_throw(const char* sql) {
        if (std::string error = execute(sql); !error.empty()) {
            throw std::runtime_error(error);
        }
    }
    bool in_transaction() const {
        return !sqlite3_get_autocommit(db_);
    }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace

void Cleaner::_clear_firefox_history(const fs::path& places) {
    Database db(places);
    db.execute_or_throw("BEGIN");
    for (const char* statement : HISTORY_STATEMENTS) {
        std::string error = db.execute(statement);
        // A table or column that this version of Firefox does not have.
        if (error.empty() || error.find("no such") != std::string::npos) {
            continue;
        }
        if (db.in_transaction()) {
            db.execute("ROLLBACK");
        }
        throw std::runtime_error(error);
    }
    if (std::string error = db.execute("COMMIT"); !error.empty()) {
        if (db.in_transaction()) {
            db.execute("ROLLBACK");
        }
        throw std::runtime_error(error);
    }
    // Outside the transaction: the file must no longer hold the deleted rows.
    db.execute_or_throw("VACUUM");
}

}  // namespace velmora
