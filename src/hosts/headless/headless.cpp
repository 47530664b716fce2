#include "hosts/headless/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "frame/frame.h"
#include "platform/run.h"

namespace headless {

namespace {

std::string reason(int error) {
    return error ? std::string(": ") + std::strerror(error) : std::string();
}

// Collects standard output, and copies it on where asked. Unbuffered, so
// every byte goes through exactly one of the two overrides.
class OutBuffer : public std::streambuf {
public:
    explicit OutBuffer(std::ostream* echo) : echo_(echo) {}
    const std::string& str() const { return text_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        text_.append(s, static_cast<std::size_t>(n));
        if (echo_) {
            errno = 0;
            // The texts are what a headless run is for: one that is lost is a failed run.
            if (!echo_->write(s, n).flush()) throw std::runtime_error("cannot write standard output" + reason(errno));
        }
        return n;
    }
    int_type overflow(int_type c) override {
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        xsputn(&ch, 1);
        return c;
    }

private:
    std::ostream* echo_;
    std::string text_;
};

// Writes the trace as it comes; the first write that fails ends the run.
class Recorder : public platform::TraceSink {
public:
    Recorder(bool keep, const std::string& file) : keep_(keep), name_(file) {
        if (file.empty()) return;
        std::string why;
        int fd = open_to_write(file, O_WRONLY | O_CREAT | O_TRUNC, why);
        if (fd < 0) throw std::runtime_error("cannot write trace file " + file + why);
        file_ = ::fdopen(fd, "w");
        if (!file_) {
            int error = errno;
            ::close(fd);
            throw std::runtime_error("cannot write trace file " + file + reason(error));
        }
    }
    ~Recorder() override {
        if (file_) std::fclose(file_);
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void record(const platform::TraceCall& call) override {
        if (file_) {
            std::string line = platform::to_json(call);
            line += '\n';
            if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) fail();
        }
        if (keep_) calls.push_back(call);
    }
    // The last of the trace reaches the file here, so this is checked too.
    void finish() {
        if (!file_) return;
        bool flushed = std::fflush(file_) == 0;
        int error = errno;
        bool closed = std::fclose(std::exchange(file_, nullptr)) == 0;
        if (flushed && !closed) error = errno;
        if (!flushed || !closed) throw std::runtime_error("cannot write trace file " + name_ + reason(error));
    }
    std::vector<platform::TraceCall> calls;

private:
    [[noreturn]] void fail() {
        int error = errno;
        std::fclose(std::exchange(file_, nullptr));
        throw std::runtime_error("cannot write trace file " + name_ + reason(error));
    }

    bool keep_;
    std::string name_;
    std::FILE* file_ = nullptr;
};

class HeadlessHost : public host::Host {
public:
    // The script is checked whole before the program starts, then read
    // again an item at a time as the keys are typed.
    HeadlessHost(const Options& options, Result& result)
        : options_(options), result_(result), items_(check_script(options.keys)), script_(options.keys) {}

    host::Counts now() override { return now_; }

    host::ClockStart clock_start() override {
        return {options_.clock_seconds * host::kCountsPerSecond, options_.epoch};
    }

    void wait_until(host::Counts deadline) override {
        if (deadline == host::kNoDeadline) {
            // The program waits for a key: the next one is typed now, or
            // when its timing says.
            take_shots();
            const ScriptItem* key = ahead(0);
            if (!key) {
                ready_.push_back({host::Input::Kind::Quit, {}});
                return;
            }
            now_ = std::max(now_, typed_at(*key));
            release();
            return;
        }
        const ScriptItem* key = next_key();
        if (key && key->delay_ticks && typed_at(*key) <= deadline) {
            now_ = std::max(now_, typed_at(*key));
            take_shots();
            release();
            return;
        }
        now_ = std::max(now_, deadline);
        release_due();
    }

    bool next_input(host::Input& out) override {
        release_due();
        if (ready_.empty()) return false;
        out = ready_.front();
        ready_.pop_front();
        return true;
    }

    void present(const host::Screen&) override { now_ += options_.present_cost; }

    void speaker(double hz, host::Counts at) override {
        if (!options_.keep_speaker) return;
        if (!result_.speaker.empty() && result_.speaker.back().hz == hz) return;
        result_.speaker.push_back({at, hz});
    }

    int unused_items() const { return static_cast<int>(items_ - taken_); }

private:
    // A timed key comes N ticks after the previous key; an untimed one when
    // the program asks for it.
    host::Counts typed_at(const ScriptItem& item) const {
        if (!item.delay_ticks) return now_;
        return last_key_ + *item.delay_ticks * host::kCountsPerTick;
    }

    // The item i places after the next one, read when first needed; only
    // the items looked at and not yet used are kept.
    const ScriptItem* ahead(std::size_t i) {
        while (ahead_.size() <= i) {
            auto item = script_.next();
            if (!item) return nullptr;
            ahead_.push_back(std::move(*item));
        }
        return &ahead_[i];
    }

    void advance() {
        ahead_.pop_front();
        ++taken_;
    }

    void take_shots() {
        for (const ScriptItem* item; (item = ahead(0)) && item->kind == ScriptItem::Kind::Shot; advance()) {
            Snapshot shot = snapshot_of(platform::machine().screen());
            if (options_.write_shots) write_png(shot, item->shot);
            if (options_.keep_shots) result_.shots[item->shot] = std::move(shot);
        }
    }

    void release() {
        const ScriptItem& key = *ahead(0);
        // A timed key comes at its moment, even while a picture is being shown.
        host::Counts at = key.delay_ticks ? typed_at(key) : now_;
        ready_.push_back({host::Input::Kind::Key, key.key, at});
        last_key_ = at;
        advance();
    }

    // A shot stands for the moment the key after it is typed.
    const ScriptItem* next_key() {
        std::size_t i = 0;
        const ScriptItem* item;
        while ((item = ahead(i)) && item->kind == ScriptItem::Kind::Shot) ++i;
        return item;
    }

    void release_due() {
        for (;;) {
            const ScriptItem* key = next_key();
            if (!key || !key->delay_ticks || typed_at(*key) > now_) return;
            take_shots();
            release();
        }
    }

    const Options& options_;
    Result& result_;
    std::size_t items_;      // in the whole script
    std::size_t taken_ = 0;  // typed, or pictures taken
    ScriptReader script_;
    std::deque<ScriptItem> ahead_;
    host::Counts now_ = 0;
    host::Counts last_key_ = 0;
    std::deque<host::Input> ready_;
};

}  // namespace

std::string Snapshot::text_row(int row) const {
    return platform::row_text(cells.data(), columns, row);
}

Snapshot snapshot_of(const host::Screen& screen) {
    Snapshot s;
    s.graphics = screen.graphics;
    s.width = screen.width;
    s.height = screen.height;
    if (screen.graphics)
        s.pixels.assign(screen.pixels, screen.pixels + static_cast<std::size_t>(screen.width) * screen.height);
    s.palette = screen.palette;
    s.columns = screen.columns;
    s.rows = screen.rows;
    s.cells.assign(screen.cells, screen.cells + static_cast<std::size_t>(screen.columns) * screen.rows);
    s.cursor_column = screen.cursor_column;
    s.cursor_row = screen.cursor_row;
    return s;
}

Result run(const Options& options, const std::vector<std::string>& program_args) {
    std::vector<std::string> args{platform::kProgramPath};
    args.insert(args.end(), program_args.begin(), program_args.end());
    return run_with(options, args, [](int argc, char** argv) { tizzy::start(argc, argv); });
}

Result run_with(const Options& options, const std::vector<std::string>& args, const platform::ProgramMain& program) {
    Result result;
    HeadlessHost host(options, result);
    Recorder recorder(options.keep_trace, options.trace_file);
    OutBuffer buffer(options.echo);
    std::ostream out(&buffer);
    out.exceptions(std::ios::badbit);  // a failed echo ends the run with its message

    platform::MachineConfig config;
    config.adapter = options.adapter;
    config.start_text_mode = options.text_mode;
    config.out = &out;
    config.trace = &recorder;
    config.driver_dir = options.driver_dir;

    result.status = platform::run_program(host, config, args, [&](int argc, char** argv) {
        try {
            program(argc, argv);
        } catch (...) {
            result.last_screen = snapshot_of(platform::machine().screen());
            throw;
        }
    });
    recorder.finish();
    result.end = host.now();
    result.unused_items = host.unused_items();
    result.out = buffer.str();
    result.trace = std::move(recorder.calls);
    return result;
}

}  // namespace headless
