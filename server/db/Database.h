#pragma once
// Database: one SQLite connection with prepared statements. Every value reaches SQL as a bound parameter; the SQL
// texts are constants of the server, never built from input.
//
// Thread safety: one thread at a time (the servers' thread). Distinct objects: safe.
// Lifetime: a Statement must not outlive its Database.

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::server {

class Statement
{
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const { return stmt_ != nullptr; }

    // Parameters are numbered from 1, as in SQL.
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text);
    Statement& bindBlob(int index, const std::vector<std::uint8_t>& bytes);
    Statement& bindNull(int index);

    // One step: true while a row is there. A failure is logged, and reported by failed().
    bool step();
    // Steps to the end; true when it finished without error.
    bool run();
    bool failed() const { return failed_; }
    void reset();

    // Columns of the current row, numbered from 0.
    std::int64_t integer(int column) const;
    std::string text(int column) const;
    std::vector<std::uint8_t> blob(int column) const;
    bool isNull(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
    bool done_ = false;
};

class Database
{
public:
    Database() = default;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    // Opens (creating) the file, or ":memory:". For a file path the folder is made when missing. False with a text
    // for the log (the path is not in it).
    bool open(const std::string& path, std::string& error);
    bool isOpen() const { return db_ != nullptr; }

    // Runs constant SQL without parameters (schema, pragmas, transactions).
    bool exec(const char* sql);
    Statement prepare(const char* sql);
    std::int64_t lastInsertId() const;
    int changes() const;
    // True inside a transaction (BEGIN ... or a savepoint) that has not ended.
    bool inTransaction() const;

    // A transaction that rolls back unless committed (a savepoint when one is open already). commit() is false
    // when the transaction could not be begun or committed; it has then been rolled back.
    class Transaction
    {
    public:
        explicit Transaction(Database& db);
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        ~Transaction();
        bool commit();

    private:
        Database& db_;
        bool nested_ = false;
        bool open_ = false;
        bool done_ = false;
    };

private:
    sqlite3* db_ = nullptr;
};

} // namespace velmora::server
