#include "app/crash_report.h"

#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "app/recorder.h"

namespace rb {

namespace {

// Bytes per kept log line, with the level prefix and the terminator included, so at most 255
// characters survive.
constexpr std::size_t line_room = 256;
constexpr int max_frames = 64;
// install() registers the handler for each of these. A signal added here also needs a case in
// signal_name, or its report says 'a signal'.
constexpr int fatal_signals[] = {SIGSEGV, SIGABRT, SIGFPE, SIGBUS};

// --- async-signal-safe helpers ---

// False when not all of it was written (errno says why).
bool put(int fd, const char* text) {
    std::size_t size = std::strlen(text);
    while (size > 0) {
        const ssize_t n = ::write(fd, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        text += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// strerror may allocate and is not async-signal-safe: the reasons a report file fails.
const char* error_text(int error) {
    switch (error) {
        case ENOSPC: return "no space left on device";
        case EDQUOT: return "disk quota exceeded";
        case EFBIG: return "file too large";
        case EIO: return "input/output error";
        case EROFS: return "read-only file system";
        case EACCES: return "permission denied";
        case EPERM: return "operation not permitted";
        case ENOENT: return "no such file or directory";
        case EMFILE: return "too many open files";
        default: return nullptr;
    }
}

// Appends text to a fixed buffer, always leaving it terminated.
struct Text {
    char* data;
    // Counts the terminator, so a room of 4 keeps 'abc' of 'abcdef'. It must be at least 1, since
    // the terminator is written even when nothing fits.
    std::size_t room;
    std::size_t size = 0;
    Text& operator<<(const char* text) {
        while (*text && size + 1 < room) data[size++] = *text++;
        data[size] = '\0';
        return *this;
    }
    Text& operator<<(std::uint64_t number) { return digits(number, 10); }
    Text& hex(std::uint64_t number) {
        *this << "0x";
        return digits(number, 16);
    }
    Text& digits(std::uint64_t number, int base) {
        // Enough for 64-bit numbers in the two bases used here, at most 20 decimal or 16
        // hexadecimal digits, plus the terminator. A smaller base such as 2 would need a longer
        // buffer.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits - 1, number, base).ptr;
        *end = '\0';
        return *this << digits;
    }
};

// The program's own function symbols, local ones included, read from its file at start, so
// the handler can name every frame of our code with lookups in memory only.
class Symbols {
public:
    // On any failure the table stays empty and frames of the program are printed as '?'. Closing
    // the descriptor doesn't end the mapping, which is kept for the life of the process because
    // the function names point into it.
    void load() {
        const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > static_cast<off_t>(sizeof(ElfW(Ehdr)))) {
            void* map = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                file_ = static_cast<const char*>(map);
                size_ = static_cast<std::size_t>(st.st_size);
                read_table();
            }
        }
        ::close(fd);
    }
    // Takes the load address and the half-open range of the program's segments. Until it is called
    // the range is empty, so holds() is false for each address.
    void set_base(std::uintptr_t base, std::uintptr_t start, std::uintptr_t end) {
        base_ = base;
        start_ = start;
        end_ = end;
    }
    bool holds(std::uintptr_t address) const { return address >= start_ && address < end_; }
    std::uintptr_t offset(std::uintptr_t address) const { return address - base_; }
    // Async-signal-safe. Null when no function covers the address.
    const char* name_of(std::uintptr_t address, std::uintptr_t& within) const {
        // Symbol values in the file are relative to the load address, so that is taken off before
        // comparing.
        const std::uintptr_t at = address - base_;
        std::size_t lo = 0;
        std::size_t hi = functions_.size();
        // Finds the first function that starts after the address; the one before it is the
        // candidate. With starts 0x100, 0x200 and 0x300 and address 0x250, lo ends at 2 and entry
        // 1 is examined.
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (functions_[mid].start <= at) lo = mid + 1;
            else hi = mid;
        }
        if (lo == 0) return nullptr;
        const Function& f = functions_[lo - 1];
        // The address may lie in a gap between functions: an entry at 0x200 of size 0x40 ends at
        // 0x23f, so 0x250 gets no name.
        if (at >= f.start + f.size) return nullptr;
        within = at - f.start;
        return f.name;
    }

private:
    struct Function {
        std::uintptr_t start;
        std::uintptr_t size;
        // Points into the mapped file and isn't owned.
        const char* name;
    };

    // Gives a typed view into the mapped file, or null when it would reach past the end. Dividing
    // the remaining bytes avoids the overflow a multiplication could have: with 60 bytes left and
    // 24-byte entries, a count of 2 passes and 3 doesn't.
    template <class T>
    const T* at(std::size_t offset, std::size_t count = 1) const {
        if (offset > size_ || count > (size_ - offset) / sizeof(T)) return nullptr;
        return reinterpret_cast<const T*>(file_ + offset);
    }

    void read_table() {
        const auto* elf = at<ElfW(Ehdr)>(0);
        if (!elf || std::memcmp(elf->e_ident, ELFMAG, SELFMAG) != 0) return;
        const auto* sections = at<ElfW(Shdr)>(elf->e_shoff, elf->e_shnum);
        if (!sections) return;
        // The full table when the file has one, else the dynamic symbols.
        const ElfW(Shdr)* table = nullptr;
        for (int pass = 0; pass < 2 && !table; ++pass)
            for (std::size_t i = 0; i < elf->e_shnum; ++i)
                if (sections[i].sh_type == (pass == 0 ? SHT_SYMTAB : SHT_DYNSYM)) table = &sections[i];
        // In a symbol table's header sh_link is the index of the section with its names, so it
        // must be in range before it is used.
        if (!table || table->sh_link >= elf->e_shnum) return;
        const ElfW(Shdr)& names = sections[table->sh_link];
        const std::size_t count = table->sh_size / sizeof(ElfW(Sym));
        const auto* symbols = at<ElfW(Sym)>(table->sh_offset, count);
        if (!symbols || !at<char>(names.sh_offset, names.sh_size)) return;
        for (std::size_t i = 0; i < count; ++i) {
            const ElfW(Sym)& sym = symbols[i];
            // Keeps functions that have a size. Imported functions have none in this table, and
            // name_of couldn't match an entry that covers no bytes.
            if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_size == 0 || sym.st_name >= names.sh_size) continue;
            const char* name = file_ + names.sh_offset + sym.st_name;
            // The name is later read up to its terminator inside the handler, so one that isn't
            // ended within the names section is dropped here.
            if (!std::memchr(name, '\0', names.sh_size - sym.st_name)) continue;
            functions_.push_back({sym.st_value, sym.st_size, name});
        }
        // name_of's binary search depends on this order.
        std::sort(functions_.begin(), functions_.end(), [](const Function& a, const Function& b) { return a.start < b.start; });
    }

    const char* file_ = nullptr;
    std::size_t size_ = 0;
    std::vector<Function> functions_;
    std::uintptr_t base_ = 0;
    std::uintptr_t start_ = 0;
    std::uintptr_t end_ = 0;
};

// Everything the handler reads, filled before any crash.
struct Prepared {
    char folder[PATH_MAX] = {};  // .../roadbound/crashes; empty: no report
    char version[64] = {};
    char build_id[128] = "unknown";
    char log_file[PATH_MAX] = {};  // the run's log; empty: none
    char lines[CrashReport::kept_log_lines][line_room] = {};
    std::size_t next_line = 0;
    std::size_t line_count = 0;
    const Recorder* recorder = nullptr;
    Symbols symbols;
    char alternate_stack[64 * 1024] = {};
    // What install() replaced, put back when the report's data goes away.
    bool installed = false;
    struct sigaction previous[std::size(fatal_signals)] = {};
    std::terminate_handler previous_terminate = nullptr;
    // The crash drill's second fault, while the report is written: a page no one may touch.
    volatile char* fault_in_report = nullptr;

    // Static destruction frees the symbol table: the handlers go first, so a signal from then
    // on (a sanitizer's report at exit, a fault in a later destructor) takes the action it had
    // before install() and never reads freed memory.
    ~Prepared() { uninstall(); }
    void uninstall();
};
// Static, so the handler reaches everything without allocating or taking a lock.
Prepared prepared;
// Set before a report begins and never cleared. A different fatal signal raised while reporting
// finds it set, skips the report and ends the process, so a fault in the report code can't start
// it over.
volatile sig_atomic_t reporting = 0;

const char* signal_name(int sig) {
    switch (sig) {
        case SIGSEGV: return "SIGSEGV";
        case SIGABRT: return "SIGABRT";
        case SIGFPE: return "SIGFPE";
        case SIGBUS: return "SIGBUS";
        default: return "a signal";
    }
}

// Creates every missing folder of `path`.
bool make_folders(char* path) {
    // Starts after the leading slash, so no empty path is tried. '/a/b/c' is cut in place at each
    // later slash, making '/a' and '/a/b', and the full path is made after the loop. The buffer
    // must be writable and holds the original text again on return.
    for (char* p = path + 1; *p; ++p) {
        if (*p != '/') continue;
        *p = '\0';
        // A folder that exists already is as good as a new one; the mode applies only to folders
        // made here and keeps them to the user.
        const bool ok = ::mkdir(path, 0700) == 0 || errno == EEXIST;
        *p = '/';
        if (!ok) return false;
    }
    return ::mkdir(path, 0700) == 0 || errno == EEXIST;
}

// Returns the open descriptor, or a negative number on failure. The caller closes it.
int create(const char* folder, const char* name) {
    char path[PATH_MAX];
    Text(path, sizeof path) << folder << "/" << name;
    return ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// The files of a report that could not be written, for the line that says so.
struct Shortfall {
    const char* names[4] = {};
    std::size_t count = 0;
    int error = 0;
    void add(const char* name) {
        if (count < std::size(names)) names[count++] = name;
        if (error == 0) error = errno;
    }
};

// Creates `name` in `folder`, lets `fill` write it, and notes it in `missing` unless all of
// it reached the file.
template <class Fill>
void write_file(const char* folder, const char* name, Shortfall& missing, Fill fill) {
    const int fd = create(folder, name);
    if (fd < 0) return missing.add(name);
    bool written = fill(fd);
    const int error = errno;
    // A full disk may show only when the data is flushed.
    if (::close(fd) != 0 && written) written = false;
    else errno = error;
    if (!written) missing.add(name);
}

bool write_backtrace(int fd, const char* reason) {
    bool written = put(fd, reason) && put(fd, "\n\n");
    // The drill's second fault: where unwinding a smashed stack would fault.
    if (prepared.fault_in_report) *prepared.fault_in_report = 1;
    void* frames[max_frames];
    const int n = backtrace(frames, max_frames);
    for (int i = 0; i < n && written; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
        char line[1024];
        Text text(line, sizeof line);
        text << "#" << static_cast<std::uint64_t>(i) << " ";
        std::uintptr_t within = 0;
        if (!prepared.symbols.holds(address)) {
            written = put(fd, line);
            // Libraries: their exported names, as the C library finds them without allocating.
            backtrace_symbols_fd(&frames[i], 1, fd);
            continue;
        }
        // A return address may lie just past its call's function: look up the call.
        if (const char* name = prepared.symbols.name_of(address - 1, within)) {
            text << name << "+";
            text.hex(within + 1);
        } else {
            text << "?";
        }
        text << " (roadbound+";
        text.hex(prepared.symbols.offset(address));
        text << ")\n";
        written = put(fd, line);
    }
    return written;
}

// Writes the report; `reason` is what ended the process, `sig` the signal it ends with. The
// line on standard error comes first and the backtrace last: unwinding a damaged stack may
// fault again, and the fatal signals are blocked here, so that fault ends the process at once
// with the line already said and the other files already written.
void write_report(const char* reason, int sig) {
    const int saved_errno = errno;
    if (prepared.folder[0] == '\0') {
        put(STDERR_FILENO, "roadbound: crashed (");
        put(STDERR_FILENO, reason);
        put(STDERR_FILENO, "); no folder to write a crash report in\n");
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char folder[PATH_MAX];
    Text(folder, sizeof folder) << prepared.folder << "/crash-" << static_cast<std::uint64_t>(now.tv_sec) << "-"
                                << static_cast<std::uint64_t>(::getpid());
    if (!make_folders(folder)) {
        put(STDERR_FILENO, "roadbound: crashed (");
        put(STDERR_FILENO, reason);
        put(STDERR_FILENO, "); cannot create the crash report folder ");
        put(STDERR_FILENO, folder);
        put(STDERR_FILENO, "\n");
        return;
    }
    put(STDERR_FILENO, "roadbound: crashed (");
    put(STDERR_FILENO, reason);
    put(STDERR_FILENO, "); crash report in ");
    put(STDERR_FILENO, folder);
    put(STDERR_FILENO, "\n");
    if (prepared.log_file[0] != '\0') {
        put(STDERR_FILENO, "roadbound: the run's log is ");
        put(STDERR_FILENO, prepared.log_file);
        put(STDERR_FILENO, "\n");
    }

    Shortfall missing;
    write_file(folder, "version.txt", missing, [sig](int fd) {
        char text[256];
        Text(text, sizeof text) << "roadbound " << prepared.version << "\nbuild id " << prepared.build_id << "\nsignal "
                                << signal_name(sig) << "\n";
        return put(fd, text);
    });
    write_file(folder, "log.txt", missing, [](int fd) {
        const std::size_t first = (prepared.next_line + CrashReport::kept_log_lines - prepared.line_count) %
                                  CrashReport::kept_log_lines;
        bool written = true;
        for (std::size_t i = 0; i < prepared.line_count && written; ++i)
            written = put(fd, prepared.lines[(first + i) % CrashReport::kept_log_lines]) && put(fd, "\n");
        return written;
    });
    if (prepared.recorder)
        write_file(folder, "recording.rbrec", missing, [](int fd) { return prepared.recorder->write_to(fd); });
    write_file(folder, "backtrace.txt", missing, [reason](int fd) { return write_backtrace(fd, reason); });
    if (missing.count > 0) {
        put(STDERR_FILENO, "roadbound: the crash report in ");
        put(STDERR_FILENO, folder);
        put(STDERR_FILENO, " is incomplete: could not write ");
        for (std::size_t i = 0; i < missing.count; ++i) {
            if (i > 0) put(STDERR_FILENO, ", ");
            put(STDERR_FILENO, missing.names[i]);
        }
        char text[64];
        Text line(text, sizeof text);
        line << " (";
        if (const char* why = error_text(missing.error)) line << why;
        else line << "error " << static_cast<std::uint64_t>(missing.error);
        line << ")\n";
        put(STDERR_FILENO, text);
    }
    errno = saved_errno;
}

// Both handlers call this before ending the process; with the handler still in place the signal
// would come back to it.
void restore_default(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
}

void on_fatal_signal(int sig) {
    if (!reporting) {
        reporting = 1;
        write_report(signal_name(sig), sig);
    }
    // Raised again with the default action once this handler returns (the signal is blocked
    // while it runs), so the process ends as the signal says.
    restore_default(sig);
    raise(sig);
}

void on_terminate() {
    // A fault while reporting ends the process at once, as in the signal handler.
    sigset_t fatal;
    sigemptyset(&fatal);
    for (const int sig : fatal_signals) sigaddset(&fatal, sig);
    pthread_sigmask(SIG_BLOCK, &fatal, nullptr);
    // Not a signal handler: the exception's message may be read the ordinary way.
    static char reason[512];
    Text text(reason, sizeof reason);
    text << "std::terminate";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            text << ": uncaught exception: " << e.what();
        } catch (...) {
            text << ": uncaught exception";
        }
    }
    if (!reporting) {
        reporting = 1;
        write_report(reason, SIGABRT);
    }
    restore_default(SIGABRT);
    std::abort();
}

// Callback for dl_iterate_phdr. Both ways out return 1, which stops the walk after the first
// object, so no library overwrites the program's range or build id.
int find_build_id(dl_phdr_info* info, std::size_t, void*) {
    // The first object is the program itself: its build id and where its code lies.
    std::uintptr_t start = UINTPTR_MAX;
    std::uintptr_t end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        // Only loaded segments occupy memory; their lowest start and highest end form the range
        // that Symbols::holds tests.
        if (header.p_type != PT_LOAD) continue;
        start = std::min<std::uintptr_t>(start, info->dlpi_addr + header.p_vaddr);
        end = std::max<std::uintptr_t>(end, info->dlpi_addr + header.p_vaddr + header.p_memsz);
    }
    prepared.symbols.set_base(info->dlpi_addr, start, end);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE) continue;
        const char* at = reinterpret_cast<const char*>(info->dlpi_addr + header.p_vaddr);
        const char* end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const char* name = at + sizeof(ElfW(Nhdr));
            // Note names and descriptions are padded to 4 bytes: a length of 4 stays 4, and 5
            // takes up 8.
            const char* desc = name + ((note->n_namesz + 3) & ~3u);
            // The length of 4 and the comparison both include the terminator after 'GNU'.
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0) {
                static constexpr char hex[] = "0123456789abcdef";
                std::size_t n = 0;
                // Each byte becomes two digits, and the limit leaves room for the terminator: 20
                // bytes give 40 digits, and anything past 63 bytes is cut.
                for (std::size_t b = 0; b < note->n_descsz && n + 2 < sizeof prepared.build_id; ++b) {
                    const auto byte = static_cast<unsigned char>(desc[b]);
                    prepared.build_id[n++] = hex[byte >> 4];
                    prepared.build_id[n++] = hex[byte & 15];
                }
                prepared.build_id[n] = '\0';
                return 1;
            }
            at = desc + ((note->n_descsz + 3) & ~3u);
        }
    }
    return 1;
}

}  // namespace

void CrashReport::install(const char* version) {
    Text(prepared.version, sizeof prepared.version) << version;
    // The base-directory rules say a relative XDG_STATE_HOME is invalid and must be ignored.
    const char* state_home = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    Text folder(prepared.folder, sizeof prepared.folder);
    if (state_home && state_home[0] == '/') folder << state_home << "/roadbound/crashes";
    else if (home && home[0] == '/') folder << home << "/.local/state/roadbound/crashes";
    prepared.symbols.load();
    dl_iterate_phdr(find_build_id, nullptr);
    // The first backtrace loads the unwinder, which allocates: done here, not in the handler.
    void* frame[1];
    backtrace(frame, 1);

    // A stack overflow leaves no stack to report on but this one.
    stack_t stack{};
    stack.ss_sp = prepared.alternate_stack;
    stack.ss_size = sizeof prepared.alternate_stack;
    sigaltstack(&stack, nullptr);
    // While one fatal signal is handled the others wait: a fault in the handler itself then
    // ends the process by the kernel's default action instead of running the handler again.
    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int sig : fatal_signals) sigaddset(&action.sa_mask, sig);
    for (std::size_t i = 0; i < std::size(fatal_signals); ++i) sigaction(fatal_signals[i], &action, &prepared.previous[i]);
    prepared.previous_terminate = std::set_terminate(on_terminate);
    prepared.installed = true;
}

void Prepared::uninstall() {
    if (!installed) return;
    installed = false;
    for (std::size_t i = 0; i < std::size(fatal_signals); ++i) sigaction(fatal_signals[i], &previous[i], nullptr);
    std::set_terminate(previous_terminate);
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
}

void CrashReport::set_recorder(const Recorder* recorder) { prepared.recorder = recorder; }

void CrashReport::keep_log_line(LogLevel level, std::string_view line) {
    char* slot = prepared.lines[prepared.next_line];
    Text text(slot, line_room);
    text << (level == LogLevel::error ? "error: " : level == LogLevel::warning ? "warning: " : "");
    // What is left after the prefix and the terminator: 'error: ' takes 7 characters, so 248 of
    // the line are kept.
    const std::size_t room = line_room - 1 - text.size;
    const std::size_t n = line.size() < room ? line.size() : room;
    // A string_view need not be terminated, so the text is copied by length and ended by hand.
    std::memcpy(slot + text.size, line.data(), n);
    slot[text.size + n] = '\0';
    // Wraps from the last slot, 199, to 0, after which each new line replaces the oldest.
    prepared.next_line = (prepared.next_line + 1) % kept_log_lines;
    if (prepared.line_count < kept_log_lines) ++prepared.line_count;
}

void CrashReport::set_log_file(const std::string& path) { Text(prepared.log_file, sizeof prepared.log_file) << path.c_str(); }

std::string CrashReport::folder() { return prepared.folder; }

void CrashDrill::crash() const {
    // An exception nothing catches ends in std::terminate.
    if (kind_ == "terminate") throw std::runtime_error("crash drill");
    if (kind_ == "abort") std::abort();
    if (kind_ == "segv-in-report") {
        // A page no access is allowed to: the handler touches it before the backtrace.
        void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED) prepared.fault_in_report = static_cast<volatile char*>(page);
    }
    raise(kind_ == "fpe" ? SIGFPE : kind_ == "bus" ? SIGBUS : SIGSEGV);
    std::abort();
}

}  // namespace rb
