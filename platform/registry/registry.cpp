#include "platform/registry/registry.h"

#include <sqlite3.h>

#include <cstdio>
#include <utility>

#include "platform/core/errors.h"
#include "platform/fs/fs.h"

namespace zezivo {

namespace {

// Value types, numbered as on the original platform (REG_SZ, REG_BINARY).
constexpr int kString = 1;
constexpr int kBinary = 3;

// How long a writer waits for another process holding the database.
constexpr int kBusyTimeoutMs = 5000;

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// "\Software\Quillmont\" and "software\quillmont" name the same key: components are
// compared without case, empty components (leading, trailing or doubled backslashes) do
// not count.
std::string NormaliseKey(std::string_view key) {
  std::string out;
  std::size_t i = 0;
  while (i < key.size()) {
    std::size_t end = key.find('\\', i);
    if (end == std::string_view::npos) end = key.size();
    if (end > i) {
      if (!out.empty()) out.push_back('\\');
      out += LowerAscii(key.substr(i, end - i));
    }
    i = end + 1;
  }
  return out;
}

// The key and all keys above it, the root ("") included: writing a value creates them all.
std::vector<std::string> KeyAndParents(const std::string& key) {
  std::vector<std::string> keys{std::string()};
  for (std::size_t pos = key.find('\\'); pos != std::string::npos; pos = key.find('\\', pos + 1))
    keys.push_back(key.substr(0, pos));
  if (!key.empty()) keys.push_back(key);
  return keys;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys(key_norm TEXT PRIMARY KEY) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS reg_values("
    "  id INTEGER PRIMARY KEY,"  // creation order
    "  key_norm TEXT NOT NULL,"
    "  name_norm TEXT NOT NULL,"
    "  name TEXT NOT NULL,"  // first spelling
    "  kind INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  UNIQUE(key_norm, name_norm));";

// A prepared statement that is reset and unbound whenever a use ends, also by an exception.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(Statement&& o) noexcept : stmt_(std::exchange(o.stmt_, nullptr)) {}
  Statement& operator=(Statement&& o) noexcept {
    std::swap(stmt_, o.stmt_);
    return *this;
  }
  sqlite3_stmt* get() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class Use {
 public:
  explicit Use(const Statement& s) : stmt_(s.get()) {}
  ~Use() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  sqlite3_stmt* operator*() const { return stmt_; }

 private:
  sqlite3_stmt* stmt_;
};

// Closed last, after every statement of the connection is finalised.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
};

}  // namespace

struct TRegistry::Impl {
  std::string path;
  Connection connection;
  sqlite3*& db = connection.db;
  Statement begin, commit, rollback, insertKey, keyExists, select, upsert, remove, names;

  [[noreturn]] void Fail(const char* what, int rc) const {
    const char* reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    if (db && sqlite3_errcode(db) != rc) reason = sqlite3_errstr(rc);
    throw ZSystemError(std::string("Settings database \"") + path + "\": " + what + ": " + reason);
  }

  bool toldWaiting = false;

  // Waits up to kBusyTimeoutMs for another program's lock, as sqlite3_busy_timeout would, but
  // says once (on stderr) which file it waits for when the wait passes a second: a settings
  // database held by another program must not look like a hang.
  static int WaitWhileBusy(void* self, int attempt) {
    constexpr int kPauseMs = 10;
    auto* impl = static_cast<Impl*>(self);
    const int waited = attempt * kPauseMs;
    if (waited >= kBusyTimeoutMs) return 0;
    if (waited >= 1000 && !impl->toldWaiting) {
      impl->toldWaiting = true;
      std::fprintf(stderr,
                   "Settings database \"%s\" is locked by another program; waiting up to %d s\n",
                   impl->path.c_str(), kBusyTimeoutMs / 1000);
    }
    sqlite3_sleep(kPauseMs);
    return 1;
  }

  void Open() {
    const int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) Fail("cannot open", rc);
    sqlite3_extended_result_codes(db, 1);
    if (sqlite3_db_readonly(db, "main") == 1)
      throw ZSystemError("Settings database \"" + path + "\": cannot open: the file is read-only");
    sqlite3_busy_handler(db, &Impl::WaitWhileBusy, this);
    // The first real read of the file: a file that is not a database fails here.
    UseWriteAheadLog();
    Exec("PRAGMA synchronous=FULL", "cannot open");
    Exec("BEGIN IMMEDIATE", "cannot open");
    try {
      Exec(kSchema, "cannot create its tables");
      Exec("COMMIT", "cannot create its tables");
    } catch (...) {
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
    begin = Prepare("BEGIN IMMEDIATE");
    commit = Prepare("COMMIT");
    rollback = Prepare("ROLLBACK");
    insertKey = Prepare("INSERT OR IGNORE INTO reg_keys(key_norm) VALUES(?1)");
    keyExists = Prepare("SELECT 1 FROM reg_keys WHERE key_norm=?1");
    select = Prepare("SELECT kind, data FROM reg_values WHERE key_norm=?1 AND name_norm=?2");
    // An existing value keeps its place in the order and its first spelling.
    upsert = Prepare(
        "INSERT INTO reg_values(key_norm, name_norm, name, kind, data) VALUES(?1, ?2, ?3, ?4, ?5) "
        "ON CONFLICT(key_norm, name_norm) DO UPDATE SET kind=excluded.kind, data=excluded.data");
    remove = Prepare("DELETE FROM reg_values WHERE key_norm=?1 AND name_norm=?2");
    names = Prepare("SELECT name FROM reg_values WHERE key_norm=?1 ORDER BY id");
  }

  // Readers and one writer work side by side in WAL mode, and a killed writer never damages
  // the file. The mode is a property of the file; switching a new file needs it alone, and
  // SQLite does not wait for other openers there, so the switch is retried while another
  // process opens the same new file.
  void UseWriteAheadLog() {
    constexpr int kPauseMs = 10;
    for (int waited = 0;; waited += kPauseMs) {
      int rc = SQLITE_OK;
      std::string mode = QueryText("PRAGMA journal_mode", rc);
      if (rc == SQLITE_OK && mode != "wal") mode = QueryText("PRAGMA journal_mode=WAL", rc);
      if (rc == SQLITE_OK && mode == "wal") return;
      const bool busy =
          rc == SQLITE_OK || (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
      if (!busy) Fail("cannot open", rc);
      if (waited >= kBusyTimeoutMs) {
        if (rc != SQLITE_OK) Fail("cannot switch to write-ahead logging", rc);
        throw ZSystemError("Settings database \"" + path +
                           "\": cannot switch to write-ahead logging: the file system does not "
                           "support it or another program keeps the file locked");
      }
      sqlite3_sleep(kPauseMs);
    }
  }

  // The first column of the first row of a fixed statement.
  std::string QueryText(const char* sql, int& rc) {
    sqlite3_stmt* s = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    std::string text;
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        if (const unsigned char* t = sqlite3_column_text(s, 0))
          text = reinterpret_cast<const char*>(t);
        rc = SQLITE_OK;
      } else if (rc == SQLITE_DONE) {
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(s);
    return text;
  }

  // Runs fixed statements without parameters (set-up only).
  void Exec(const char* sql, const char* what) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    if (rc != SQLITE_OK) Fail(what, rc);
  }

  Statement Prepare(const char* sql) {
    Statement s(db, sql);
    if (!s.get()) Fail("cannot prepare a query", sqlite3_errcode(db));
    return s;
  }

  void BindText(sqlite3_stmt* s, int index, std::string_view text) const {
    // An empty text is still a text, never NULL.
    static const char kEmpty = 0;
    const int rc = sqlite3_bind_text(s, index, text.empty() ? &kEmpty : text.data(),
                                     static_cast<int>(text.size()), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Fail("cannot bind a value", rc);
  }

  void BindBlob(sqlite3_stmt* s, int index, const void* data, std::size_t size) const {
    static const char kEmpty = 0;
    const int rc = sqlite3_bind_blob64(s, index, size ? data : &kEmpty,
                                       static_cast<sqlite3_uint64>(size), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) Fail("cannot bind a value", rc);
  }

  // Steps a statement; true when it gave a row.
  bool Step(sqlite3_stmt* s, const char* what) const {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(what, rc);
  }

  void Run(const Statement& s, const char* what) const {
    Use use(s);
    Step(*use, what);
  }

  // One write is one transaction: either all of it is in the file or none of it.
  template <typename F>
  void Transaction(F&& body) {
    Run(begin, "cannot start a write");
    try {
      body();
      Run(commit, "cannot save a write");
    } catch (...) {
      Use use(rollback);
      sqlite3_step(*use);
      throw;
    }
  }

  void Write(std::string_view key, std::string_view name, int kind, const void* data,
             std::size_t size) {
    const std::string k = NormaliseKey(key);
    const std::string n = LowerAscii(name);
    Transaction([&] {
      for (const std::string& each : KeyAndParents(k)) {
        Use use(insertKey);
        BindText(*use, 1, each);
        Step(*use, "cannot write a key");
      }
      Use use(upsert);
      BindText(*use, 1, k);
      BindText(*use, 2, n);
      BindText(*use, 3, name);
      sqlite3_bind_int(*use, 4, kind);
      BindBlob(*use, 5, data, size);
      Step(*use, "cannot write a value");
    });
  }

  // The value's bytes when it exists with the wanted type.
  std::optional<std::string> Read(std::string_view key, std::string_view name, int kind) const {
    Use use(select);
    BindText(*use, 1, NormaliseKey(key));
    BindText(*use, 2, LowerAscii(name));
    if (!Step(*use, "cannot read a value")) return std::nullopt;
    if (sqlite3_column_int(*use, 0) != kind) return std::nullopt;
    const void* bytes = sqlite3_column_blob(*use, 1);
    const int size = sqlite3_column_bytes(*use, 1);
    if (!bytes || size <= 0) return std::string();
    return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
  }
};

TRegistry::TRegistry() : TRegistry(SettingsDir() + "registry.db") {}

TRegistry::TRegistry(const std::string& databasePath) : impl_(std::make_unique<Impl>()) {
  impl_->path = databasePath;
  impl_->Open();
}

TRegistry::~TRegistry() = default;

bool TRegistry::KeyExists(std::string_view key) const {
  Use use(impl_->keyExists);
  impl_->BindText(*use, 1, NormaliseKey(key));
  return impl_->Step(*use, "cannot read a key");
}

bool TRegistry::ValueExists(std::string_view key, std::string_view name) const {
  Use use(impl_->select);
  impl_->BindText(*use, 1, NormaliseKey(key));
  impl_->BindText(*use, 2, LowerAscii(name));
  return impl_->Step(*use, "cannot read a value");
}

std::optional<std::string> TRegistry::ReadString(std::string_view key,
                                                 std::string_view name) const {
  return impl_->Read(key, name, kString);
}

std::optional<std::vector<uint8_t>> TRegistry::ReadBinary(std::string_view key,
                                                          std::string_view name) const {
  auto bytes = impl_->Read(key, name, kBinary);
  if (!bytes) return std::nullopt;
  return std::vector<uint8_t>(bytes->begin(), bytes->end());
}

void TRegistry::WriteString(std::string_view key, std::string_view name, std::string_view value) {
  impl_->Write(key, name, kString, value.data(), value.size());
}

void TRegistry::WriteBinary(std::string_view key, std::string_view name, const void* data,
                            std::size_t size) {
  impl_->Write(key, name, kBinary, data, size);
}

bool TRegistry::DeleteValue(std::string_view key, std::string_view name) {
  const std::string k = NormaliseKey(key);
  const std::string n = LowerAscii(name);
  bool removed = false;
  impl_->Transaction([&] {
    Use use(impl_->remove);
    impl_->BindText(*use, 1, k);
    impl_->BindText(*use, 2, n);
    impl_->Step(*use, "cannot delete a value");
    removed = sqlite3_changes(impl_->db) > 0;
  });
  return removed;
}

std::vector<std::string> TRegistry::GetValueNames(std::string_view key) const {
  std::vector<std::string> out;
  Use use(impl_->names);
  impl_->BindText(*use, 1, NormaliseKey(key));
  while (impl_->Step(*use, "cannot list values")) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(*use, 0));
    out.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(*use, 0)));
  }
  return out;
}

}  // namespace zezivo
