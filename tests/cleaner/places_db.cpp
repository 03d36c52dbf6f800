/*
 * Builds the places database that the cleaner tests read and write, and gives them a small
 * connection to inspect it. create_places makes the parent folders, switches the file to WAL,
 * creates the tables the chosen schema has, and then fills them in one transaction. Sqlite wraps
 * one connection and turns failures into exceptions that carry SQLite's message and the SQL. rows
 * renders a result as text so a test can compare it with one string, and number builds on rows for
 * single counts.
 */
#include "places_db.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace fs = std::filesystem;

namespace velmora::test {

// sqlite3_open creates the file if it does not exist; on failure the constructor throws with
// SQLite's message for the handle.
Sqlite::Sqlite(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db_));
    }
}

// sqlite3_close_v2 accepts a null handle and, if statements are still unfinalized, defers the
// close until they are finalized.
Sqlite::~Sqlite() {
    sqlite3_close_v2(db_);
}

void Sqlite::exec(const std::string& sql) {
    char* error = nullptr;
    // Runs each statement in the string in turn; the first failure stops the rest and throws with
    // SQLite's message and the whole SQL.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        // sqlite3_exec may leave the message null, in which case "?" takes its place in the text.
        std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql);
    }
}

std::string Sqlite::rows(const std::string& sql) {
    std::string out;
    // Called by sqlite3_exec once per row; it appends to the string passed as target and returns 0
    // so that the query goes on.
    auto collect = [](void* target, int columns, char** values, char**) {
        std::string& text = *static_cast<std::string*>(target);
        // A newline goes before each row but the first, so a single row ends without a newline.
        if (!text.empty()) {
            text += "\n";
        }
        for (int i = 0; i < columns; ++i) {
            text += (i ? "|" : "") + std::string(values[i] ? values[i] : "NULL");
        }
        return 0;
    };
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), collect, &out, &error) != SQLITE_OK) {
        std::string text = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(text + " in " + sql);
    }
    return out;
}

long long Sqlite::number(const std::string& sql) {
    // Parses the leading integer of the rendered result, for example "1507" for a count; a query
    // that yields no row makes std::stoll throw.
    return std::stoll(rows(sql));
}

void create_places(const fs::path& file, PlacesSchema schema) {
    // Creates the profile folder, since opening the database does not create missing parent
    // folders.
    fs::create_directories(file.parent_path());
    Sqlite db(file);
    // WAL mode is set before any table exists and stays with the file, so later connections, the
    // cleaner's included, also write to a -wal file.
    db.exec("PRAGMA journal_mode = WAL");
    // The two newer schemas have moz_origins; the oldest has neither that table nor the origin
    // columns of moz_places.
    const bool origins = schema == PlacesSchema::current || schema == PlacesSchema::without_metadata;
    if (origins) {
        db.exec(
            "CREATE TABLE moz_origins (id INTEGER PRIMARY KEY, prefix TEXT NOT NULL, host TEXT NOT NULL, "
            "frecency INTEGER NOT NULL, recalc_frecency INTEGER NOT NULL DEFAULT 0, alt_frecency INTEGER, "
            "recalc_alt_frecency INTEGER NOT NULL DEFAULT 0, UNIQUE (prefix, host))");
    }
    // With origins, moz_places gains site_name, origin_id referring to moz_origins, and
    // recalc_frecency.
    db.exec(
        std::string("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
                    "rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, "
                    "typed INTEGER DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, "
                    "last_visit_date INTEGER, guid TEXT, foreign_count INTEGER DEFAULT 0 NOT NULL, "
                    "url_hash INTEGER DEFAULT 0 NOT NULL, description TEXT, preview_image_url TEXT") +
        (origins ? ", site_name TEXT, origin_id INTEGER REFERENCES moz_origins(id), "
                   "recalc_frecency INTEGER NOT NULL DEFAULT 0"
                 : "") +
        ")");
    db.exec(
        "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER, "
        "visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, "
        "triggeringPlaceId INTEGER)");
    db.exec(
        "CREATE TABLE moz_inputhistory (place_id INTEGER NOT NULL, input LONGVARCHAR NOT NULL, "
        "use_count INTEGER, PRIMARY KEY (place_id, input))");
    db.exec(
        "CREATE TABLE moz_bookmarks (id INTEGER PRIMARY KEY, type INTEGER, fk INTEGER DEFAULT NULL, "
        "parent INTEGER, position INTEGER, title LONGVARCHAR, keyword_id INTEGER, folder_type TEXT, "
        "dateAdded INTEGER, lastModified INTEGER, guid TEXT, syncStatus INTEGER NOT NULL DEFAULT 0, "
        "syncChangeCounter INTEGER NOT NULL DEFAULT 1)");
    db.exec(
        "CREATE TABLE moz_bookmarks_deleted (guid TEXT PRIMARY KEY, dateRemoved INTEGER NOT NULL DEFAULT 0)");
    db.exec(
        "CREATE TABLE moz_keywords (id INTEGER PRIMARY KEY AUTOINCREMENT, keyword TEXT UNIQUE, "
        "place_id INTEGER, post_data TEXT)");
    db.exec("CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL)");
    db.exec(
        "CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id "
        "INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER "
        "DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0)");
    db.exec(
        "CREATE TABLE moz_items_annos (id INTEGER PRIMARY KEY, item_id INTEGER NOT NULL, anno_attribute_id "
        "INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER "
        "DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0)");
    db.exec("CREATE TABLE moz_meta (key TEXT PRIMARY KEY, value NOT NULL) WITHOUT ROWID");
    // Page metadata, its search-query table and the preview tombstones exist only in the current
    // schema.
    if (schema == PlacesSchema::current) {
        db.exec(
            "CREATE TABLE moz_places_metadata_search_queries (id INTEGER PRIMARY KEY, terms TEXT NOT NULL "
            "UNIQUE)");
        db.exec(
            "CREATE TABLE moz_places_metadata (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, "
            "referrer_place_id INTEGER, created_at INTEGER NOT NULL DEFAULT 0, updated_at INTEGER NOT NULL "
            "DEFAULT 0, total_view_time INTEGER NOT NULL DEFAULT 0, typing_time INTEGER NOT NULL DEFAULT 0, "
            "key_presses INTEGER NOT NULL DEFAULT 0, scrolling_time INTEGER NOT NULL DEFAULT 0, "
            "scrolling_distance INTEGER NOT NULL DEFAULT 0, document_type INTEGER NOT NULL DEFAULT 0, "
            "search_query_id INTEGER, FOREIGN KEY (place_id) REFERENCES moz_places(id) ON DELETE CASCADE, "
            "FOREIGN KEY (referrer_place_id) REFERENCES moz_places(id) ON DELETE CASCADE, "
            "CHECK(place_id != referrer_place_id))");
        db.exec("CREATE TABLE moz_previews_tombstones (hash TEXT PRIMARY KEY) WITHOUT ROWID");
    }
    db.exec("CREATE INDEX moz_places_url_hashindex ON moz_places (url_hash)");
    db.exec("CREATE INDEX moz_historyvisits_placedateindex ON moz_historyvisits (place_id, visit_date)");
    db.exec("CREATE INDEX moz_bookmarks_itemindex ON moz_bookmarks (fk, type)");

    // All rows go in one transaction, so a failing insert throws before COMMIT, and closing the
    // connection then rolls the half-filled data back.
    db.exec("BEGIN");
    if (origins) {
        db.exec(
            "INSERT INTO moz_origins (id, prefix, host, frecency) VALUES (1, 'https://', "
            "'bookmarked.example', "
            "100), (2, 'https://', 'private-history.example', 50), (3, 'https://', 'news.example', 20)");
        // Place 1 is bookmarked (foreign_count 1, and bookmark 3 points at it), place 2 carries
        // HISTORY_ONLY_URL, and place 3 is plain history; each refers to its own origin.
        db.exec(std::string("INSERT INTO moz_places (id, url, title, visit_count, last_visit_date, guid, "
                            "foreign_count, origin_id) VALUES "
                            "(1, 'https://bookmarked.example/page', 'Bookmarked page', 5, 1700000000000000, "
                            "'guidplace001', 1, 1), (2, '") +
                HISTORY_ONLY_URL +
                "', 'Secret page', 3, 1700000100000000, 'guidplace002', 0, 2), "
                "(3, 'https://news.example/article', 'News', 1, 1700000200000000, 'guidplace003', 0, 3)");
    } else {
        db.exec(std::string("INSERT INTO moz_places (id, url, title, visit_count, last_visit_date, guid, "
                            "foreign_count) VALUES "
                            "(1, 'https://bookmarked.example/page', 'Bookmarked page', 5, 1700000000000000, "
                            "'guidplace001', 1), (2, '") +
                HISTORY_ONLY_URL +
                "', 'Secret page', 3, 1700000100000000, 'guidplace002', 0), "
                "(3, 'https://news.example/article', 'News', 1, 1700000200000000, 'guidplace003', 0)");
    }
    // Two visits to place 1, three to place 2 and one to place 3: six in all.
    db.exec(
        "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) VALUES (1, 1700000000000000, 1), "
        "(1, 1699000000000000, 1), (2, 1700000100000000, 1), (2, 1700000050000000, 2), "
        "(2, 1700000010000000, 1), (3, 1700000200000000, 1)");
    // Enough history that deleting it frees whole pages of the file.
    db.exec(std::string("WITH RECURSIVE n(i) AS (SELECT 100 UNION ALL SELECT i + 1 FROM n WHERE i < 1600) "
                        "INSERT INTO moz_places (id, url, title, visit_count, last_visit_date, guid) "
                        "SELECT i, '") +
            HISTORY_ONLY_URL + "/' || i, printf('%.200c', 'x'), 1, 1700000300000000, 'guid' || i FROM n");
    // The recursive query above counts i from 100 to 1600, adding 1501 places whose URLs start
    // with HISTORY_ONLY_URL and whose titles are 200 characters of x. This statement gives each of
    // them one visit, for 1504 places and 1507 visits in all.
    db.exec(
        "INSERT INTO moz_historyvisits (place_id, visit_date, visit_type) SELECT id, last_visit_date, 1 "
        "FROM moz_places WHERE id >= 100");
    // Typed input for the bookmarked place and for the history-only one.
    db.exec(
        "INSERT INTO moz_inputhistory (place_id, input, use_count) VALUES (1, 'book', 2), (2, 'secr', 3)");
    // A root folder, a menu folder, and one bookmark of type 1 whose fk links it to place 1.
    db.exec(
        "INSERT INTO moz_bookmarks (id, type, fk, parent, position, title, guid) VALUES "
        "(1, 2, NULL, 0, 0, '', 'root________'), (2, 2, NULL, 1, 0, 'menu', 'menu________'), "
        "(3, 1, 1, 2, 0, 'Bookmarked page', 'guidbookmark')");
    db.exec("INSERT INTO moz_anno_attributes (id, name) VALUES (1, 'downloads/destinationFileURI')");
    // One download annotation per place: place 1's must survive cleaning, place 2's must go.
    db.exec(
        "INSERT INTO moz_annos (place_id, anno_attribute_id, content) VALUES (1, 1, 'file:///kept'), "
        "(2, 1, 'file:///private-download')");
    db.exec("INSERT INTO moz_meta (key, value) VALUES ('origin_frecency_count', 3)");
    if (schema == PlacesSchema::current) {
        // Rows for places 2 and 1. The CHECK requires place_id and referrer_place_id to differ,
        // which both rows satisfy.
        db.exec(
            "INSERT INTO moz_places_metadata (place_id, referrer_place_id, total_view_time) VALUES "
            "(2, 3, 1000), (1, NULL, 500)");
    }
    db.exec("COMMIT");
}

}  // namespace velmora::test
