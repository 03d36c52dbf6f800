// SQLite for Windows, found at run time: "sqlite3.dll" in the vendor folder, else "winsqlite3.dll",
// which Windows 10 and 11 carry in System32. Without either, opening a database fails with a message
// that says so, and the Firefox history counts as not cleaned.

#include <windows.h>

#include "cleaner/sqlite_api.h"
#include "storage/storage_paths.h"

namespace velmora {
namespace {

// The entry points taken from whichever DLL loaded; each pointer stays null when its export is
// missing.
struct SqliteLibrary {
    decltype(&::sqlite3_open_v2) open_v2 = nullptr;
    decltype(&::sqlite3_close_v2) close_v2 = nullptr;
    decltype(&::sqlite3_busy_timeout) busy_timeout = nullptr;
    decltype(&::sqlite3_exec) exec = nullptr;
    decltype(&::sqlite3_get_autocommit) get_autocommit = nullptr;
    decltype(&::sqlite3_errmsg) errmsg = nullptr;
    decltype(&::sqlite3_errstr) errstr = nullptr;
    // True only when all seven functions were found; open, close and errstr test this before they
    // reach the library.
    bool complete() const {
        return open_v2 && close_v2 && busy_timeout && exec && get_autocommit && errmsg && errstr;
    }
};

template <typename F>
void take(HMODULE module, const char* name, F& function) {
    // GetProcAddress returns a generic procedure pointer; going through void* converts it to the
    // exact SQLite signature F, and a missing export leaves null.
    function = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

SqliteLibrary load_library() {
    std::filesystem::path vendor = storage_paths().VENDOR_DIR / L"sqlite3.dll";
    // The vendor copy is tried first; with this flag its own dependencies are looked up from its
    // own folder.
    HMODULE module = LoadLibraryExW(vendor.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) {
        // Only System32 is searched for the system copy, so a file of that name elsewhere on the
        // search path is not picked up.
        module = LoadLibraryExW(L"winsqlite3.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    SqliteLibrary library;
    if (module) {
        take(module, "sqlite3_open_v2", library.open_v2);
        take(module, "sqlite3_close_v2", library.close_v2);
        take(module, "sqlite3_busy_timeout", library.busy_timeout);
        take(module, "sqlite3_exec", library.exec);
        take(module, "sqlite3_get_autocommit", library.get_autocommit);
        take(module, "sqlite3_errmsg", library.errmsg);
        take(module, "sqlite3_errstr", library.errstr);
    }
    return library;
}

const SqliteLibrary& library() {
    // Loaded once, on the first call from any thread; later calls get the same table, even when
    // the load failed.
    static const SqliteLibrary loaded = load_library();
    return loaded;
}

}  // namespace
}  // namespace velmora

using velmora::library;

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs) {
    // Without a complete library the caller gets a null handle and SQLITE_CANTOPEN, and its error
    // text then comes from sqlite3_errstr below.
    if (!library().complete()) {
        *db = nullptr;
        return SQLITE_CANTOPEN;
    }
    return library().open_v2(filename, db, flags, vfs);
}

int sqlite3_close_v2(sqlite3* db) {
    // With no library no handle can have been opened, so there is nothing to close.
    return library().complete() ? library().close_v2(db) : SQLITE_OK;
}

int sqlite3_busy_timeout(sqlite3* db, int milliseconds) {
    return library().busy_timeout(db, milliseconds);
}

int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                 char** error) {
    return library().exec(db, sql, callback, argument, error);
}

int sqlite3_get_autocommit(sqlite3* db) {
    return library().get_autocommit(db);
}

const char* sqlite3_errmsg(sqlite3* db) {
    return library().errmsg(db);
}

const char* sqlite3_errstr(int code) {
    if (!library().complete()) {
        return "SQLite is not available: neither sqlite3.dll in the vendor folder nor winsqlite3.dll was "
               "found";
    }
    return library().errstr(code);
}
