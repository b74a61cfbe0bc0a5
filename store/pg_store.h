// The results store on a PostgreSQL server (libpqxx), with the schema of
// the SQLite store, migrated the same way under an advisory lock.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/results_store.h"
#include "store/row_values.h"

namespace store {

// "postgresql://user:secret@host/db" -> "postgresql://user@host/db": how a
// server is named in sentences and in the spool's outbox.
std::string ServerName(const std::string& url);

class PgStore : public ResultsStore {
 public:
  // Connects (a few seconds at most) and migrates; throws StoreError.
  explicit PgStore(const std::string& url);
  ~PgStore() override;
  void PutTest(const TestRow& test) override;
  void PutRun(const StoredRun& run) override;
  // Also how a spool sends a run on: its latest copy.
  void AmendRun(const StoredRun& run) override;
  std::optional<std::string> TestBySource(const std::string& source) override;
  std::string Where() const override { return name_; }
  // Every row of a statement with its parameters ($1..), each column as
  // text or null; throws StoreError.
  std::vector<Values> Read(const std::string& sql, const Values& values);

 private:
  struct Connection;
  void Write(const char* sql, const StoredRun& run);
  // A StoreError (a StoreTimeout when the server did not answer in time).
  [[noreturn]] void Throw(const std::string& what, const std::exception& e, bool expired) const;
  std::string name_;
  std::unique_ptr<Connection> c_;
};

}  // namespace store
