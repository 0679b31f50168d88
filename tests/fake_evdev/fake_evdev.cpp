// A stand-in for the kernel's evdev and uinput devices, for a machine whose
// kernel has neither, loaded with LD_PRELOAD into a test:
// - /dev/input names the folder in $VELQUIN_FAKE_INPUT_DIR (for listing and
//   inotify); opening /dev/input/eventN opens a packet socket that describes
//   the device of the evemu recording of that name (its ioctls answered from
//   the recording) and plays its events with their time stamps, in real time,
//   from the first device's opening on;
// - opening /dev/uinput connects to the fake kernel at
//   $VELQUIN_FAKE_UINPUT_SOCKET, which receives every ioctl and write.
// Everything else goes to the C library.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/uinput.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tests/support/evemu_file.h"
#include "tests/support/fake_uinput_protocol.h"

namespace {

constexpr char kInputFolder[] = "/dev/input";
constexpr char kEventPrefix[] = "/dev/input/event";
constexpr char kUinput[] = "/dev/uinput";
constexpr int64_t kLeadUs = 200000;  // from the first opening to the recording's time 0

template <typename F>
F Real(const char* name) {
    static std::mutex m;
    std::lock_guard<std::mutex> lock(m);
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

int64_t NowUs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

struct FakeDevice {
    EvemuDevice desc;
    int peer = -1;
    std::thread player;
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;

    ~FakeDevice() {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
        }
        cv.notify_all();
        if (player.joinable()) player.join();
        if (peer >= 0) Real<int (*)(int)>("close")(peer);
    }

    // Writes each frame (the events up to a SYN_REPORT) as one packet at its
    // time, stamped with it. The device's state (EVIOCGKEY) is always "no key
    // down", so after a SYN_DROPPED every key held counts as released.
    void Play(int64_t epochUs) {
        std::vector<input_event> frame;
        for (const EvemuEvent& e : desc.events) {
            const int64_t at = epochUs + e.timeUs;
            input_event ev{};
            ev.input_event_sec = decltype(ev.input_event_sec)(at / 1000000);
            ev.input_event_usec = decltype(ev.input_event_usec)(at % 1000000);
            ev.type = e.type;
            ev.code = e.code;
            ev.value = e.value;
            frame.push_back(ev);
            // SYN_DROPPED goes out alone, as the kernel's is after an overflow.
            if (e.type != EV_SYN || (e.code != SYN_REPORT && e.code != SYN_DROPPED)) continue;
            std::unique_lock<std::mutex> lock(m);
            while (!stop) {
                const int64_t wait = at - NowUs();
                if (wait <= 0) break;
                cv.wait_for(lock, std::chrono::microseconds(wait));
            }
            if (stop) return;
            send(peer, frame.data(), frame.size() * sizeof(input_event), MSG_NOSIGNAL);
            frame.clear();
        }
    }
};

std::mutex gMutex;
std::map<int, std::shared_ptr<FakeDevice>> gDevices;  // our end's fd -> device
std::map<int, bool> gUinput;                          // fds connected to the fake kernel
int64_t gEpochUs = 0;

std::string FakeFolder() {
    const char* dir = getenv(kFakeInputDirVar);
    return dir ? dir : "";
}

// The path a call on /dev/input stands for, when the fake is in use.
std::string Redirect(const char* path) {
    const std::string folder = FakeFolder();
    if (folder.empty() || !path) return "";
    if (std::strcmp(path, kInputFolder) == 0 || std::strcmp(path, "/dev/input/") == 0)
        return folder;
    return "";
}

int OpenEvent(const char* path, int flags) {
    const std::string folder = FakeFolder();
    if (folder.empty()) {
        errno = ENOENT;
        return -1;
    }
    auto dev = std::make_shared<FakeDevice>();
    std::string error;
    const std::string file = folder + "/" + (path + std::strlen("/dev/input/"));
    if (!ReadEvemuFile(file, &dev->desc, &error)) {
        errno = ENOENT;
        return -1;
    }
    int sv[2];
    const int nonblock = (flags & O_NONBLOCK) ? SOCK_NONBLOCK : 0;
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return -1;
    if (nonblock) fcntl(sv[0], F_SETFL, fcntl(sv[0], F_GETFL) | O_NONBLOCK);
    dev->peer = sv[1];
    std::lock_guard<std::mutex> lock(gMutex);
    if (gEpochUs == 0) gEpochUs = NowUs() + kLeadUs;
    dev->player = std::thread([d = dev.get(), epoch = gEpochUs] { d->Play(epoch); });
    gDevices[sv[0]] = dev;
    return sv[0];
}

int OpenUinput() {
    const char* path = getenv(kFakeUinputSocketVar);
    if (!path) {
        errno = ENOENT;  // as on this machine's kernel
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) Real<int (*)(int)>("close")(fd);
        errno = ENOENT;
        return -1;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    gUinput[fd] = true;
    return fd;
}

// -2: not ours, the C library opens it.
int MaybeOpen(const char* path, int flags) {
    if (!path) return -2;
    if (std::strncmp(path, kEventPrefix, std::strlen(kEventPrefix)) == 0)
        return OpenEvent(path, flags);
    if (std::strcmp(path, kUinput) == 0) return OpenUinput();
    return -2;
}

std::shared_ptr<FakeDevice> DeviceOf(int fd) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gDevices.find(fd);
    return it == gDevices.end() ? nullptr : it->second;
}

bool IsUinput(int fd) {
    std::lock_guard<std::mutex> lock(gMutex);
    return gUinput.count(fd) != 0;
}

int CopyOut(void* arg, const void* data, size_t have, size_t room) {
    std::memset(arg, 0, room);
    const size_t n = std::min(have, room);
    if (n && data) std::memcpy(arg, data, n);
    return int(n);
}

int EvdevIoctl(FakeDevice& d, unsigned long request, void* arg) {
    const unsigned nr = _IOC_NR(request);
    const size_t size = _IOC_SIZE(request);
    if (_IOC_TYPE(request) != 'E') {
        errno = ENOTTY;
        return -1;
    }
    if (nr >= 0x20 && nr < 0x20 + EV_CNT && _IOC_DIR(request) == _IOC_READ &&
        size != sizeof(input_absinfo)) {
        auto it = d.desc.bits.find(int(nr - 0x20));
        if (it == d.desc.bits.end()) {
            std::memset(arg, 0, size);
        } else {
            CopyOut(arg, it->second.data(), it->second.size(), size);
        }
        return int(size);
    }
    if (nr >= 0x40 && nr < 0x40 + ABS_CNT) {
        auto it = d.desc.axes.find(int(nr - 0x40));
        if (it == d.desc.axes.end()) {
            errno = EINVAL;
            return -1;
        }
        CopyOut(arg, &it->second, sizeof(input_absinfo), size);
        return 0;
    }
    switch (nr) {
        case 0x01:  // EVIOCGVERSION
            *static_cast<int*>(arg) = EV_VERSION;
            return 0;
        case 0x02:  // EVIOCGID
            CopyOut(arg, &d.desc.id, sizeof(input_id), size);
            return 0;
        case 0x06:  // EVIOCGNAME
            return CopyOut(arg, d.desc.name.c_str(), d.desc.name.size() + 1, size);
        case 0x07:  // EVIOCGPHYS
        case 0x08:  // EVIOCGUNIQ
            errno = ENOENT;
            return -1;
        case 0x09:  // EVIOCGPROP
            CopyOut(arg, d.desc.props.data(), d.desc.props.size(), size);
            return int(size);
        case 0x18:  // EVIOCGKEY
        case 0x19:  // EVIOCGLED
        case 0x1a:  // EVIOCGSND
        case 0x1b:  // EVIOCGSW
            std::memset(arg, 0, size);
            return int(size);
        case 0x84:  // EVIOCGEFFECTS
            *static_cast<int*>(arg) = 0;
            return 0;
        case 0x90:  // EVIOCGRAB
        case 0xa0:  // EVIOCSCLOCKID
            return 0;
        default:
            errno = ENOTTY;
            return -1;
    }
}

int UinputIoctl(int fd, unsigned long request, void* arg) {
    if (_IOC_TYPE(request) != UINPUT_IOCTL_BASE) {
        errno = ENOTTY;
        return -1;
    }
    char buf[sizeof(FakeUinputHeader) + 1024];
    FakeUinputHeader h;
    h.kind = kFakeUinputIoctl;
    h.request = uint32_t(request);
    h.stampNs = NowUs() * 1000;
    std::memcpy(buf, &h, sizeof h);
    size_t len = sizeof h;
    const size_t size = _IOC_SIZE(request);
    if ((_IOC_DIR(request) & _IOC_WRITE) && size > 0 && size <= 1024) {
        // The bit setters pass their int by value.
        if (request == UI_SET_EVBIT || request == UI_SET_KEYBIT || request == UI_SET_RELBIT ||
            request == UI_SET_ABSBIT || request == UI_SET_PROPBIT) {
            const int value = int(reinterpret_cast<intptr_t>(arg));
            std::memcpy(buf + len, &value, sizeof value);
            len += sizeof value;
        } else {
            std::memcpy(buf + len, arg, size);
            len += size;
        }
    }
    if (send(fd, buf, len, MSG_NOSIGNAL) < 0) return -1;
    return 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    const int fake = MaybeOpen(path, flags);
    if (fake != -2) return fake;
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return Real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    const int fake = MaybeOpen(path, flags);
    if (fake != -2) return fake;
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return Real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int __open_2(const char* path, int flags) {
    const int fake = MaybeOpen(path, flags);
    if (fake != -2) return fake;
    return Real<int (*)(const char*, int)>("__open_2")(path, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
    const int fake = MaybeOpen(path, flags);
    if (fake != -2) return fake;
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return Real<int (*)(int, const char*, int, ...)>("openat")(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    const int fake = MaybeOpen(path, flags);
    if (fake != -2) return fake;
    va_list ap;
    va_start(ap, flags);
    const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(ap, int)) : 0;
    va_end(ap);
    return Real<int (*)(int, const char*, int, ...)>("openat64")(dirfd, path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (auto dev = DeviceOf(fd)) return EvdevIoctl(*dev, request, arg);
    if (IsUinput(fd)) return UinputIoctl(fd, request, arg);
    return Real<int (*)(int, unsigned long, void*)>("ioctl")(fd, request, arg);
}

ssize_t write(int fd, const void* data, size_t size) {
    if (IsUinput(fd)) {
        std::string buf(sizeof(FakeUinputHeader) + size, '\0');
        FakeUinputHeader h;
        h.kind = kFakeUinputWrite;
        h.stampNs = NowUs() * 1000;
        std::memcpy(buf.data(), &h, sizeof h);
        std::memcpy(buf.data() + sizeof h, data, size);
        if (send(fd, buf.data(), buf.size(), MSG_NOSIGNAL) < 0) return -1;
        return ssize_t(size);
    }
    return Real<ssize_t (*)(int, const void*, size_t)>("write")(fd, data, size);
}

int close(int fd) {
    std::shared_ptr<FakeDevice> dev;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto it = gDevices.find(fd);
        if (it != gDevices.end()) {
            dev = it->second;
            gDevices.erase(it);
        }
        gUinput.erase(fd);
        // The next recording played starts from its own first opening.
        if (gDevices.empty()) gEpochUs = 0;
    }
    dev.reset();  // stops its player
    return Real<int (*)(int)>("close")(fd);
}

DIR* opendir(const char* path) {
    const std::string to = Redirect(path);
    return Real<DIR* (*)(const char*)>("opendir")(to.empty() ? path : to.c_str());
}

// What a program's check asks of the device files: the event devices are
// the folder's files, /dev/uinput is there while the fake kernel listens.
int access(const char* path, int mode) {
    if (std::strncmp(path, kEventPrefix, std::strlen(kEventPrefix)) == 0) {
        const std::string folder = FakeFolder();
        if (folder.empty()) {
            errno = ENOENT;
            return -1;
        }
        const std::string file = folder + "/" + (path + std::strlen("/dev/input/"));
        return Real<int (*)(const char*, int)>("access")(file.c_str(), mode);
    }
    if (std::strcmp(path, kUinput) == 0) {
        if (getenv(kFakeUinputSocketVar)) return 0;
        errno = ENOENT;
        return -1;
    }
    return Real<int (*)(const char*, int)>("access")(path, mode);
}

int inotify_add_watch(int fd, const char* path, uint32_t mask) {
    const std::string to = Redirect(path);
    return Real<int (*)(int, const char*, uint32_t)>("inotify_add_watch")(
        fd, to.empty() ? path : to.c_str(), mask);
}

}  // extern "C"
