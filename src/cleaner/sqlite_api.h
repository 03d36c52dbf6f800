#pragma once
// The part of SQLite's C interface the cleaner uses. Linux links the system library. Windows has no
// import library here: the same functions are taken at run time from "sqlite3.dll" in the vendor
// folder, else from the system's own "winsqlite3.dll".

#ifndef _WIN32
#include <sqlite3.h>
#else

extern "C" {
typedef struct sqlite3 sqlite3;
}

#define SQLITE_OK 0
#define SQLITE_CANTOPEN 14
#define SQLITE_OPEN_READWRITE 0x00000002

int sqlite3_open_v2(const char* filename, sqlite3** db, int flags, const char* vfs);
int sqlite3_close_v2(sqlite3* db);
int sqlite3_busy_timeout(sqlite3* db, int milliseconds);
int sqlite3_exec(sqlite3* db, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                 char** error);
int sqlite3_get_autocommit(sqlite3* db);
const char* sqlite3_errmsg(sqlite3* db);
const char* sqlite3_errstr(int code);

#endif
