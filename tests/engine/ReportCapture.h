// Collects every report while it lives, in place of the console.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Report.h"

// One capture lives at a time: the sink is a plain function and finds its object through a single
// static pointer.
class ReportCapture {
public:
    struct Line {
        int level;
        std::string text;
    };

    ReportCapture() : previous_(getReportSink())
    {
        // Set before the sink is installed, so the first report already finds its capture; the
        // destructor undoes both in reverse order.
        current() = this;
        setReportSink(&ReportCapture::sink);
    }
    ~ReportCapture()
    {
        setReportSink(previous_);
        current() = nullptr;
    }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    // Returns a copy made under the lock, so callers can iterate while other threads keep
    // reporting.
    std::vector<Line> lines() const
    {
        std::lock_guard<std::mutex> guard(mutex_);
        return lines_;
    }
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Line& line : lines())
            out.push_back(line.text);
        return out;
    }
    // Every text joined, as "log.txt" would hold it.
    std::string all() const
    {
        std::string out;
        for (const Line& line : lines())
            out += line.text;
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex_);
        lines_.clear();
    }

private:
    static ReportCapture*& current()
    {
        static ReportCapture* capture = nullptr;
        return capture;
    }
    static void sink(int level, const String& text)
    {
        // Without a capture the report is dropped.
        if (ReportCapture* capture = current()) {
            std::lock_guard<std::mutex> guard(capture->mutex_);
            capture->lines_.push_back(Line{level, text});
        }
    }

    ReportSink previous_;
    // Mutable because the const readers lock it too.
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
};
