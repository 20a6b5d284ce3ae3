#include "server/db/Database.h"

#include "base/QMLog.h"

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <system_error>

namespace velmora::server {

Statement::Statement(sqlite3* db, const char* sql)
{
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        QM::QMLog::logError("database: a statement cannot be prepared: %s", sqlite3_errmsg(db));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        failed_ = true;
    }
}

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), failed_(other.failed_), done_(other.done_)
{
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = other.stmt_;
        failed_ = other.failed_;
        done_ = other.done_;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value)
{
    if (stmt_ != nullptr && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

Statement& Statement::bind(int index, std::string_view text)
{
    if (stmt_ != nullptr &&
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

Statement& Statement::bindBlob(int index, const std::vector<std::uint8_t>& bytes)
{
    if (stmt_ == nullptr) {
        return *this;
    }
    // An empty vector has no data pointer, which SQLite would bind as NULL: an empty blob is bound as one.
    const int rc = bytes.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                                 : sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

Statement& Statement::bindNull(int index)
{
    if (stmt_ != nullptr && sqlite3_bind_null(stmt_, index) != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

bool Statement::step()
{
    if (stmt_ == nullptr || failed_ || done_) {
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    done_ = true;
    if (rc != SQLITE_DONE) {
        failed_ = true;
        QM::QMLog::logError("database: a statement failed: %s", sqlite3_errstr(rc));
    }
    return false;
}

bool Statement::run()
{
    while (step()) {
    }
    return !failed_;
}

void Statement::reset()
{
    if (stmt_ != nullptr) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    done_ = false;
    failed_ = stmt_ == nullptr;
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p == nullptr ? std::string() : std::string(p, static_cast<std::size_t>(n));
}

std::vector<std::uint8_t> Statement::blob(int column) const
{
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p == nullptr ? std::vector<std::uint8_t>() : std::vector<std::uint8_t>(p, p + n);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Database::~Database()
{
    if (db_ != nullptr) {
        sqlite3_close_v2(db_);
    }
}

namespace {

// Makes the folders of `folder` that are missing, each readable by the owner only; folders that exist stay as they
// are.
void makeFolders(const std::filesystem::path& folder)
{
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        ::mkdir(made.c_str(), 0700); // EEXIST for the folders that are there
    }
}

// The database holds the password verifiers: a new file is made readable by the owner only, and an older file that
// others could read is closed to them (SQLite gives its journals the mode of the file).
bool protectFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    struct stat st
    {};
    const bool ok = ::fstat(fd, &st) == 0 && ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0700) == 0);
    ::close(fd);
    return ok;
}

} // namespace

bool Database::open(const std::string& path, std::string& error)
{
    if (path != ":memory:") {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty()) {
            makeFolders(folder);
        }
        if (!protectFile(path)) {
            error = "the database file cannot be made or its permissions set";
            return false;
        }
    }
    const int rc =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        error = std::string("the database cannot be opened: ") + sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    if (path != ":memory:") {
        // A committed transaction must survive a killed process: the write-ahead log with a sync at every commit.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
    }
    return true;
}

bool Database::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        QM::QMLog::logError("database: %s", message != nullptr ? message : "error");
        sqlite3_free(message);
        return false;
    }
    return true;
}

Statement Database::prepare(const char* sql)
{
    return Statement(db_, sql);
}

std::int64_t Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const
{
    return sqlite3_changes(db_);
}

bool Database::inTransaction() const
{
    return db_ != nullptr && sqlite3_get_autocommit(db_) == 0;
}

Database::Transaction::Transaction(Database& db) : db_(db), nested_(db.inTransaction())
{
    // Inside a transaction that is open already a savepoint stands in, so that a store call that makes its own
    // transaction can run inside its caller's.
    open_ = db_.exec(nested_ ? "SAVEPOINT nested_transaction" : "BEGIN IMMEDIATE");
}

Database::Transaction::~Transaction()
{
    if (!done_ && open_) {
        if (nested_) {
            db_.exec("ROLLBACK TO nested_transaction");
            db_.exec("RELEASE nested_transaction");
        } else {
            db_.exec("ROLLBACK");
        }
    }
}

bool Database::Transaction::commit()
{
    if (!open_) {
        done_ = true;
        return false;
    }
    if (db_.exec(nested_ ? "RELEASE nested_transaction" : "COMMIT")) {
        done_ = true;
        return true;
    }
    return false; // the destructor rolls back
}

} // namespace velmora::server
