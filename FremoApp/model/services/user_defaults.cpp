#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

// Writes the domain on its own thread whenever values were stored since its last write: a store costs the caller
// no serializing and no disk, and stores that come while a write is underway are written together after it.
class UserDefaults::Writer {
public:
    Writer(plat::Preferences& store, const std::string& domain)
        : store_(store), domain_(domain), thread_([this] { writeWhileAsked(); }) {}

    ~Writer() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    void ask() {
        {
            std::lock_guard<std::mutex> guard(mutex_);
            ++asked_;
        }
        changed_.notify_all();
    }

    bool waitForWrites() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return written_ >= asked_; });
        return lastWriteSucceeded_;
    }

private:
    void writeWhileAsked() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return stopping_ || written_ < asked_; });
            // What is asked for is written before the thread ends: the last values stored are not lost at quit.
            if (written_ >= asked_) return;
            const std::uint64_t asked = asked_;
            lock.unlock();
            const bool succeeded = store_.appSynchronize(domain_);
            lock.lock();
            written_ = asked;
            lastWriteSucceeded_ = succeeded;
            changed_.notify_all();
        }
    }

    plat::Preferences& store_;
    const std::string& domain_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t asked_ = 0, written_ = 0;
    bool lastWriteSucceeded_ = true;
    bool stopping_ = false;
    std::thread thread_;
};

UserDefaults::UserDefaults(std::shared_ptr<plat::Preferences> store, std::string domain, Writing writing)
    : store_(std::move(store)), domain_(std::move(domain)) {
    if (writing == Writing::inBackground) writer_ = std::make_unique<Writer>(*store_, domain_);
}

UserDefaults::~UserDefaults() { writer_.reset(); }

std::optional<plat::PlistValue> UserDefaults::value(const QString& key) const {
    return store_->copyAppValue(key.toStdString(), domain_);
}

void UserDefaults::set(const QString& key, const std::optional<plat::PlistValue>& value) {
    store_->setAppValue(key.toStdString(), value, domain_);
    if (writer_)
        writer_->ask();
    else
        store_->appSynchronize(domain_);
}

bool UserDefaults::flush() {
    if (writer_) return writer_->waitForWrites();
    return store_->appSynchronize(domain_);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->asBool()) return std::nullopt;
    return *stored->asBool();
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->asString()) return std::nullopt;
    return QString::fromStdString(*stored->asString());
}

std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->asArray()) return std::nullopt;
    QStringList list;
    for (const auto& item : *stored->asArray()) {
        if (!item.asString()) return std::nullopt;
        list.append(QString::fromStdString(*item.asString()));
    }
    return list;
}

std::optional<double> UserDefaults::numberValue(const QString& key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (stored->asReal()) return *stored->asReal();
    if (stored->asInteger()) return static_cast<double>(*stored->asInteger());
    return std::nullopt;
}

void UserDefaults::setBool(const QString& key, bool value) { set(key, plat::PlistValue(value)); }

void UserDefaults::setString(const QString& key, const QString& value) {
    set(key, plat::PlistValue(value.toStdString()));
}

void UserDefaults::setStringList(const QString& key, const QStringList& value) {
    plat::PlistArray array;
    array.reserve(static_cast<size_t>(value.size()));
    for (const auto& item : value) array.emplace_back(item.toStdString());
    set(key, plat::PlistValue(std::move(array)));
}

void UserDefaults::setNumber(const QString& key, double value) { set(key, plat::PlistValue(value)); }

}  // namespace fremo::app
