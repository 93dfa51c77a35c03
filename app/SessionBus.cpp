#include "SessionBus.h"

#include "Language.h"
#include "TerminalTexts.h"

#include <dbus/dbus.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace {

using Clock = std::chrono::steady_clock;

// How long one step of the check may take: a working bus answers in well
// under a millisecond, on a loaded machine in a few.
constexpr auto StepLimit = std::chrono::milliseconds(200);
// There are up to three steps (the session bus, where the accessibility bus
// is, the accessibility bus); this is when the window stops waiting for them
// all, whatever the side thread is doing.
constexpr auto WholeLimit = 2 * StepLimit + std::chrono::milliseconds(50);

// What the game says when it starts without a bus; the only sentences it
// writes about the buses.
constexpr const char* SessionBusSilent = TerminalTexts::SessionBusSilent;
constexpr const char* AccessibilityBusSilent = TerminalTexts::AccessibilityBusSilent;

enum class Answer
{
    Answered,
    Refused, // no such socket, a closed connection, an error: found out at once, as Qt will too
    Silent,
};

// Only transports that connect and then wait are asked; an address that
// would start a program (autolaunch, unixexec) is left as it is.
bool CanBeAsked(const std::string& address)
{
    std::size_t start = 0;
    while (start <= address.size()) {
        const std::size_t end = std::min(address.find(';', start), address.size());
        const std::string transport = address.substr(start, end - start);
        if (!transport.empty() && transport.rfind("unix:", 0) != 0 &&
            transport.rfind("tcp:", 0) != 0 && transport.rfind("nonce-tcp:", 0) != 0) {
            return false;
        }
        start = end + 1;
    }
    return !address.empty();
}

int MillisecondsLeft(Clock::time_point until)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    return static_cast<int>(std::max<long long>(1, left.count()));
}

// One private connection to a bus, closed when done.
class Connection
{
public:
    explicit Connection(const std::string& address)
    {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        dbus_error_free(&error);
        if (connection_ != nullptr) {
            dbus_connection_set_exit_on_disconnect(connection_, FALSE);
        }
    }
    ~Connection()
    {
        if (connection_ != nullptr) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool IsOpen() const { return connection_ != nullptr; }

    // Calls a method of the bus daemon or of a service on it and waits for
    // the reply until `until`. The reply, if any, goes to `reply`.
    Answer Call(const char* service, const char* path, const char* interface, const char* method,
                Clock::time_point until, DBusMessage** reply = nullptr,
                const char* argument = nullptr)
    {
        DBusMessage* call = dbus_message_new_method_call(service, path, interface, method);
        if (call == nullptr) {
            return Answer::Refused;
        }
        if (argument != nullptr) {
            dbus_message_append_args(call, DBUS_TYPE_STRING, &argument, DBUS_TYPE_INVALID);
        }
        DBusError error;
        dbus_error_init(&error);
        DBusMessage* answer = dbus_connection_send_with_reply_and_block(
            connection_, call, MillisecondsLeft(until), &error);
        dbus_message_unref(call);
        // A connection closed before the reply ends the call with "no reply"
        // too, at once: that is a refusal.
        const bool silent = (dbus_error_has_name(&error, DBUS_ERROR_NO_REPLY) ||
                             dbus_error_has_name(&error, DBUS_ERROR_TIMEOUT)) &&
                            dbus_connection_get_is_connected(connection_);
        dbus_error_free(&error);
        if (answer == nullptr) {
            return silent ? Answer::Silent : Answer::Refused;
        }
        if (reply != nullptr) {
            *reply = answer;
        } else {
            dbus_message_unref(answer);
        }
        return Answer::Answered;
    }

    // A bus daemon's first reply, to the greeting every client must send.
    Answer Greet(Clock::time_point until)
    {
        if (!IsOpen()) {
            return Answer::Refused;
        }
        return Call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello", until);
    }

private:
    DBusConnection* connection_ = nullptr;
};

std::string ReadString(DBusMessage* message)
{
    const char* value = nullptr;
    std::string result;
    if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID)) {
        result = value;
    }
    dbus_message_unref(message);
    return result;
}

bool ReadBoolean(DBusMessage* message)
{
    dbus_bool_t value = FALSE;
    const bool read =
        dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_METHOD_RETURN &&
        dbus_message_get_args(message, nullptr, DBUS_TYPE_BOOLEAN, &value, DBUS_TYPE_INVALID);
    dbus_message_unref(message);
    return read && value;
}

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The session bus the D-Bus library would connect to, or "" where there is
// none and it would autolaunch one.
std::string SessionBusAddress()
{
    if (std::string named = Environment("DBUS_SESSION_BUS_ADDRESS"); !named.empty()) {
        return named;
    }
    const std::string runtimeDir = Environment("XDG_RUNTIME_DIR");
    if (runtimeDir.empty()) {
        return "";
    }
    const std::string userBus = runtimeDir + "/bus";
    struct stat bus
    {
    };
    if (::stat(userBus.c_str(), &bus) != 0 || !S_ISSOCK(bus.st_mode)) {
        return "";
    }
    char* escaped = dbus_address_escape_value(userBus.c_str());
    if (escaped == nullptr) {
        return "";
    }
    std::string address = std::string("unix:path=") + escaped;
    dbus_free(escaped);
    return address;
}

} // namespace

struct SessionBusCheck::Probe
{
    enum class Step
    {
        AccessibilityBus, // the one named in AT_SPI_BUS_ADDRESS, or given by the session bus
        SessionBus,
        AccessibilityAddress, // asking the session bus where the accessibility bus is
        Done,
    };

    std::string sessionAddress;
    std::string accessibilityAddress;
    Clock::time_point started;

    std::mutex mutex;
    std::condition_variable finished;
    Step step = Step::SessionBus;
    Clock::time_point stepStarted;
    const char* silence = nullptr; // the sentence to say, once a bus kept silent
    std::thread thread;

    void Enter(Step next)
    {
        std::lock_guard lock(mutex);
        step = next;
        stepStarted = Clock::now();
        finished.notify_all();
    }

    void Finish(const char* sentence)
    {
        std::lock_guard lock(mutex);
        silence = sentence;
        step = Step::Done;
        finished.notify_all();
    }

    Clock::time_point StepEnds() const { return std::min(Clock::now() + StepLimit, WholeEnds()); }
    Clock::time_point WholeEnds() const { return started + WholeLimit; }

    void Run()
    {
        // Named in the environment, the accessibility bus is all the bridge
        // uses for accessibility; it asks the session bus only otherwise.
        const bool named = !accessibilityAddress.empty();
        if (named) {
            Enter(Step::AccessibilityBus);
            if (Connection(accessibilityAddress).Greet(StepEnds()) == Answer::Silent) {
                return Finish(AccessibilityBusSilent);
            }
        }
        if (sessionAddress.empty()) {
            return Finish(nullptr);
        }
        Enter(Step::SessionBus);
        Connection session(sessionAddress);
        const Answer greeted = session.Greet(StepEnds());
        if (greeted == Answer::Silent) {
            return Finish(SessionBusSilent);
        }
        if (greeted == Answer::Refused || named) {
            return Finish(nullptr);
        }
        // Otherwise the bridge asks the session's accessibility service, if
        // one is registered, where the accessibility bus is, and goes there.
        Enter(Step::AccessibilityAddress);
        const Clock::time_point until = StepEnds();
        DBusMessage* reply = nullptr;
        if (session.Call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "NameHasOwner",
                         until, &reply, "org.a11y.Bus") != Answer::Answered ||
            !ReadBoolean(reply)) {
            return Finish(nullptr);
        }
        reply = nullptr;
        const Answer told = session.Call("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                         "GetAddress", until, &reply);
        if (told == Answer::Silent) {
            return Finish(AccessibilityBusSilent);
        }
        const std::string address = told == Answer::Answered ? ReadString(reply) : "";
        if (!CanBeAsked(address)) {
            return Finish(nullptr);
        }
        Enter(Step::AccessibilityBus);
        if (Connection(address).Greet(StepEnds()) == Answer::Silent) {
            return Finish(AccessibilityBusSilent);
        }
        Finish(nullptr);
    }
};

SessionBusCheck::SessionBusCheck(std::shared_ptr<Probe> probe) : probe_(std::move(probe)) {}
SessionBusCheck::SessionBusCheck(SessionBusCheck&&) noexcept = default;
SessionBusCheck& SessionBusCheck::operator=(SessionBusCheck&&) noexcept = default;

SessionBusCheck::~SessionBusCheck()
{
    if (probe_ && probe_->thread.joinable()) {
        probe_->thread.detach();
    }
}

SessionBusCheck SessionBusCheck::Start()
{
    auto probe = std::make_shared<Probe>();
    probe->sessionAddress = SessionBusAddress();
    if (probe->sessionAddress.empty()) {
        // The library connects to a named bus or to the user bus by itself;
        // without either it would autolaunch one.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    }
    if (!CanBeAsked(probe->sessionAddress)) {
        probe->sessionAddress.clear();
    }
    probe->accessibilityAddress = Environment("AT_SPI_BUS_ADDRESS");
    if (!CanBeAsked(probe->accessibilityAddress)) {
        probe->accessibilityAddress.clear();
    }
    if (probe->sessionAddress.empty() && probe->accessibilityAddress.empty()) {
        probe->step = Probe::Step::Done;
        return SessionBusCheck(std::move(probe));
    }
    probe->started = probe->stepStarted = Clock::now();
    // The thread holds the probe too: it may outlive the wait for it.
    probe->thread = std::thread([probe] { probe->Run(); });
    return SessionBusCheck(std::move(probe));
}

void SessionBusCheck::Settle()
{
    if (!probe_) {
        return;
    }
    const char* silence = nullptr;
    bool done = false;
    {
        std::unique_lock lock(probe_->mutex);
        // Each bus has its own time to answer; the library keeps to it, but
        // not while a connection waits to be accepted or authenticated.
        while (probe_->step != Probe::Step::Done) {
            const Probe::Step step = probe_->step;
            const Clock::time_point stepStarted = probe_->stepStarted;
            const Clock::time_point giveUp = std::min(
                stepStarted + StepLimit + std::chrono::milliseconds(10), probe_->WholeEnds());
            probe_->finished.wait_until(lock, giveUp, [&] {
                return probe_->step != step || probe_->stepStarted != stepStarted;
            });
            if (probe_->step == step && probe_->stepStarted == stepStarted &&
                Clock::now() >= giveUp) {
                silence =
                    step == Probe::Step::SessionBus ? SessionBusSilent : AccessibilityBusSilent;
                break;
            }
        }
        done = probe_->step == Probe::Step::Done;
        if (done) {
            silence = probe_->silence;
        }
    }
    if (probe_->thread.joinable()) {
        if (done) {
            probe_->thread.join();
        } else {
            probe_->thread.detach();
        }
    }
    if (silence != nullptr) {
        // The bridge looks for the accessibility bus in AT_SPI_BUS_ADDRESS,
        // else through the session bus; the game has no other use for either.
        // A named accessibility bus that answers is kept without the session bus.
        setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
        if (silence == AccessibilityBusSilent) {
            unsetenv("AT_SPI_BUS_ADDRESS");
        }
        const std::string_view sentence = Language::Tr(silence);
        std::fwrite(sentence.data(), 1, sentence.size(), stderr);
    }
    probe_.reset();
}
