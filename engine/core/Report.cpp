/*
 * Sends report text to the installed sink, or to stderr while there is none. The printf-style
 * functions only format and pass on to reportText, which picks the destination.
 */
#include "engine/core/Report.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<ReportSink> gSink{nullptr};

} // namespace

void setReportSink(ReportSink sink) { gSink.store(sink); }

ReportSink getReportSink() { return gSink.load(); }

void reportText(int level, const String& text)
{
    // Loaded once, so the pointer tested is the one called even if the sink changes meanwhile.
    if (ReportSink sink = gSink.load()) {
        sink(level, text);
        return;
    }
    if (level == kPrintDeveloper)
        return;
    std::fputs(text.c_str(), stderr);
}

// A macro, since va_start must run inside the variadic function itself.
#define GV_REPORT_BODY(level) \
    va_list args; \
    va_start(args, fmt); \
    String text = String::vformat(fmt, args); \
    va_end(args); \
    reportText(level, text)

void report(int level, const char* fmt, ...) { GV_REPORT_BODY(level); }
void reportLine(const char* fmt, ...) { GV_REPORT_BODY(kPrintPlain); }
void reportDeveloper(const char* fmt, ...) { GV_REPORT_BODY(kPrintDeveloper); }
void reportWarning(const char* fmt, ...) { GV_REPORT_BODY(kPrintWarning); }
void reportError(const char* fmt, ...) { GV_REPORT_BODY(kPrintError); }
