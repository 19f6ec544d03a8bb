#pragma once
// Secure key-value store for the apps' own token stores: one JSON object of text keys and
// text values, sealed through data protection and kept in one file, never in the clear.
//
// The operations are asynchronous for their callers; the work itself is a small
// synchronous read, seal and whole-file rewrite done before the task completes, so no
// operation ever interleaves with another.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <qcoro/qcorotask.h>

#include "platform/protect/data_protector.h"

namespace platform::secure_store {

// The store's file cannot be read or written (I/O or data protection refused).
struct SecureStoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class SecureStore {
public:
    SecureStore(std::filesystem::path file, std::shared_ptr<protect::DataProtector> protector);

    // "secure_storage.bin" in the application-support folder, sealed for the current user.
    static SecureStore standard();

    const std::filesystem::path& file() const { return _file; }

    QCoro::Task<std::optional<std::string>> read(std::string key);
    QCoro::Task<std::map<std::string, std::string>> readAll();
    QCoro::Task<> write(std::string key, std::string value);
    QCoro::Task<> deleteKey(std::string key);
    QCoro::Task<> deleteAll();

private:
    std::map<std::string, std::string> _load() const;
    void _save(const std::map<std::string, std::string>& entries) const;

    std::filesystem::path _file;
    std::shared_ptr<protect::DataProtector> _protector;
};

}  // namespace platform::secure_store
