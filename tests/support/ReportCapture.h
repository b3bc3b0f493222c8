// Collects every reported line while it lives, so a test can check what a
// failure said and how often. The resource loader reports from its own
// thread, so collecting and reading take a lock; read while no other thread reports.
// Loads already asked for finish before the capture starts: their lines belong
// to what the test did before, and would otherwise land in the count under load.
#pragma once

#include <mutex>
#include <ostream>
#include <vector>

#include "engine/core/Containers.h"
#include "engine/core/Report.h"
#include "engine/resources/ResourceSystem.h"

class ReportCapture {
public:
    ReportCapture() : previous_(getReportSink())
    {
        if (gResourceSystem && gResourceSystem->isLoaderRunning())
            gResourceSystem->waitForAllLoads();
        clear();
        setReportSink(&collect);
    }
    ~ReportCapture() { setReportSink(previous_); }
    ReportCapture(const ReportCapture&) = delete;
    ReportCapture& operator=(const ReportCapture&) = delete;

    // Every line, in order.
    static Array<String>& lines()
    {
        static Array<String> collected;
        return collected;
    }
    // The lines of one print level, in order.
    std::vector<String> at(int level) const
    {
        std::lock_guard<std::mutex> guard(mutex());
        std::vector<String> out;
        for (int i = 0; i < lines().count(); ++i)
            if (levels()[static_cast<size_t>(i)] == level)
                out.push_back(lines()[static_cast<size_t>(i)]);
        return out;
    }
    std::vector<String> errors() const { return at(kPrintError); }
    size_t count() const
    {
        std::lock_guard<std::mutex> guard(mutex());
        return lines().size();
    }
    // Every line joined, in order.
    String joined() const
    {
        std::lock_guard<std::mutex> guard(mutex());
        String all;
        for (const String& line : lines())
            all += line;
        return all;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(mutex());
        lines().clear();
        levels().clear();
    }

private:
    static Array<int>& levels()
    {
        static Array<int> collected;
        return collected;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
    static void collect(int level, const String& text)
    {
        std::lock_guard<std::mutex> guard(mutex());
        lines().push_back(text);
        levels().push_back(level);
    }
    ReportSink previous_;
};

// Shows String values as text in test failures.
inline void PrintTo(const String& text, std::ostream* os)
{
    *os << '"' << static_cast<const std::string&>(text) << '"';
}
