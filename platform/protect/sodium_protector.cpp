// The stand-in is for systems without the Windows data-protection API.
#ifndef _WIN32

#include "platform/protect/sodium_protector.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/private_files.h"
#include "platform/folders/folders.h"

namespace platform::protect {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kMacBytes = crypto_secretbox_MACBYTES;
// Key is 32 bytes and reaches secretbox as a bare pointer without a length, so a different size
// must stop the build.
static_assert(crypto_secretbox_KEYBYTES == 32);

[[noreturn]] void keyFileFailure(const std::string& what, int err) {
    throw KeyFileError(what + ": " + std::generic_category().message(err));
}

// Owns one descriptor and closes it at the end of the scope, so the throwing paths below do not
// leak it; a negative value means there is none.
class Fd {
public:
    explicit Fd(int fd) : _fd(fd) {}
    ~Fd() { if (_fd >= 0) ::close(_fd); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return _fd; }
    // Gives the descriptor up, so the destructor does not close it again after an explicit close.
    int release() { const int fd = _fd; _fd = -1; return fd; }

private:
    int _fd;
};

}  // namespace

SodiumProtector::SodiumProtector(fs::path keyFile) : _keyFile(std::move(keyFile)) {
    // sodium_init must succeed before the random and crypto calls below; it returns 1 when already
    // initialised, so only negative values are failures.
    if (sodium_init() < 0) throw DataProtectionError("libsodium could not be initialised");
}

SodiumProtector::~SodiumProtector() {
    if (_key) sodium_memzero(_key->data(), _key->size());
}

fs::path SodiumProtector::defaultKeyFile() {
    return folders::applicationSupport() / "data-protection.key";
}

// Returns false only when the file is missing, which lets protect create one; any other trouble
// throws, so an existing key is not mistaken for a missing one.
bool SodiumProtector::_loadKey() {
    Fd fd(::open(_keyFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) return false;
        keyFileFailure("Could not open the data-protection key file", errno);
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) keyFileFailure("Could not inspect the data-protection key file", errno);
    Key key{};
    if (!S_ISREG(st.st_mode) || st.st_size != static_cast<off_t>(key.size())) {
        throw KeyFileError("The data-protection key file is damaged.");
    }
    std::size_t got = 0;
    // read may deliver less than asked, say 20 bytes and then 12, so the loop goes on from got; 0
    // means the file ended before 32 bytes.
    while (got < key.size()) {
        const ssize_t n = ::read(fd.get(), key.data() + got, key.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sodium_memzero(key.data(), key.size());
            if (n == 0) throw KeyFileError("The data-protection key file is damaged.");
            keyFileFailure("Could not read the data-protection key file", errno);
        }
        got += static_cast<std::size_t>(n);
    }
    // Set only after all 32 bytes have arrived, so a failed load leaves _key empty and the next
    // call tries again.
    _key = key;
    sodium_memzero(key.data(), key.size());
    return true;
}

void SodiumProtector::_createKey() {
    if (_keyFile.has_parent_path()) {
        try {
            files::createPrivateFolders(_keyFile.parent_path());
        } catch (const fs::filesystem_error& error) {
            keyFileFailure("Could not create the folder of the data-protection key file", error.code().value());
        }
    }

    Key key{};
    randombytes_buf(key.data(), key.size());

    // Written under a private name, then linked into place: a key another process made in
    // the meantime wins and is never overwritten.
    std::array<unsigned char, 8> tag{};
    randombytes_buf(tag.data(), tag.size());
    std::array<char, tag.size() * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), tag.data(), tag.size());
    fs::path tmp = _keyFile;
    tmp += std::string(".tmp-") + hex.data();

    {
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0) {
            sodium_memzero(key.data(), key.size());
            keyFileFailure("Could not create the data-protection key file", errno);
        }
        int err = 0;
        // The umask can take bits from the mode given to open; this sets exactly 0600.
        if (::fchmod(fd.get(), 0600) != 0) err = errno;
        std::size_t put = 0;
        while (err == 0 && put < key.size()) {
            const ssize_t n = ::write(fd.get(), key.data() + put, key.size() - put);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) { err = n < 0 ? errno : EIO; break; }
            put += static_cast<std::size_t>(n);
        }
        // The contents must reach the disk before the file gets its final name, or a crash could
        // leave a key file without its key.
        if (err == 0 && ::fsync(fd.get()) != 0) err = errno;
        if (::close(fd.release()) != 0 && err == 0) err = errno;
        if (err != 0) {
            sodium_memzero(key.data(), key.size());
            ::unlink(tmp.c_str());
            keyFileFailure("Could not write the data-protection key file", err);
        }
    }

    // Unlike rename, link fails with EEXIST when the target is there. Its errno is saved before
    // unlink can change it.
    const int linked = ::link(tmp.c_str(), _keyFile.c_str());
    const int linkErr = errno;
    ::unlink(tmp.c_str());
    if (linked == 0) {
        _key = key;
        sodium_memzero(key.data(), key.size());
        return;
    }
    sodium_memzero(key.data(), key.size());
    if (linkErr != EEXIST) keyFileFailure("Could not store the data-protection key file", linkErr);
    // Another process got there first, so its key is loaded and both seal under the same one.
    if (!_loadKey()) throw KeyFileError("The data-protection key file vanished while it was created.");
}

// Needs _key to be set, so callers load or create it first. With empty entropy the pointer goes to
// a dummy byte, but the length stays 0.
SodiumProtector::Key SodiumProtector::_boxKey(std::span<const std::uint8_t> entropy) const {
    Key box{};
    const std::uint8_t none = 0;
    if (crypto_generichash(box.data(), box.size(), entropy.empty() ? &none : entropy.data(), entropy.size(),
                           _key->data(), _key->size()) != 0) {
        throw DataProtectionError("Could not derive the data-protection key.");
    }
    return box;
}

Bytes SodiumProtector::protect(std::span<const std::uint8_t> data, std::span<const std::uint8_t> entropy) {
    if (!_key && !_loadKey()) _createKey();
    // Five bytes of data give a blob of 24 + 16 + 5 = 45 bytes.
    Bytes blob(kNonceBytes + kMacBytes + data.size());
    randombytes_buf(blob.data(), kNonceBytes);
    Key box = _boxKey(entropy);
    const std::uint8_t none = 0;
    const int rc = crypto_secretbox_easy(blob.data() + kNonceBytes, data.empty() ? &none : data.data(),
                                         data.size(), blob.data(), box.data());
    sodium_memzero(box.data(), box.size());
    if (rc != 0) throw ProtectError();
    return blob;
}

Bytes SodiumProtector::unprotect(std::span<const std::uint8_t> blob, std::span<const std::uint8_t> entropy) {
    // Without a key nothing was ever sealed for this user; do not make one here.
    if (!_key && !_loadKey()) throw UnprotectError();
    // Keeps the subtraction below from wrapping: 39 bytes are refused, while 40 can open to empty
    // data.
    if (blob.size() < kNonceBytes + kMacBytes) throw UnprotectError();
    Bytes data(blob.size() - kNonceBytes - kMacBytes);
    Key box = _boxKey(entropy);
    std::uint8_t scratch = 0;
    // The MAC is checked before decrypting, so a wrong key, other entropy and damage all end in
    // the same error.
    const int rc = crypto_secretbox_open_easy(data.empty() ? &scratch : data.data(), blob.data() + kNonceBytes,
                                              blob.size() - kNonceBytes, blob.data(), box.data());
    sodium_memzero(box.data(), box.size());
    if (rc != 0) throw UnprotectError();
    return data;
}

}  // namespace platform::protect

#endif  // _WIN32
