// Collects every reported line while it lives, so tests can check the exact texts.
#pragma once

#include <ostream>
#include <utility>
#include <vector>

#include "engine/core/Report.h"

class ReportCapture {
public:
    ReportCapture() : previous_(getReportSink())
    {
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

    // Every line of one level, in order.
    std::vector<String> at(int level) const
    {
        std::vector<String> out;
        for (const auto& [l, text] : lines_)
            if (l == level)
                out.push_back(text);
        return out;
    }
    std::vector<String> errors() const { return at(kPrintError); }
    size_t count() const { return lines_.size(); }
    void clear() { lines_.clear(); }

private:
    static ReportCapture*& current()
    {
        static ReportCapture* capture = nullptr;
        return capture;
    }
    static void sink(int level, const String& text)
    {
        if (current())
            current()->lines_.emplace_back(level, text);
    }

    ReportSink previous_;
    std::vector<std::pair<int, String>> lines_;
};

// Shows String values as text in test failures.
inline void PrintTo(const String& text, std::ostream* os)
{
    *os << '"' << static_cast<const std::string&>(text) << '"';
}
