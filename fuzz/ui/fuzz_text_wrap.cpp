// Bytes of a text file or a menu's text, wrapped as a text widget wraps them:
// the first byte picks the reading (UTF-16 detection, 4-byte wide text or
// bytes), the rest is the text. No display runs, so every width is 0 and each
// word meets the width test. No read may pass the bytes and no line be empty
// but those the line feeds make.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/Report.h"
#include "ui/UIText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        setReportSink([](int, const String&) {});
        return true;
    }();
    static_cast<void>(quiet);
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    // Copied so a read past the text lands outside the allocation.
    const std::vector<uint8_t> text(data + 1, data + size);
    const int length = static_cast<int>(text.size());
    UIText widget;
    widget.setSize(Vector2(static_cast<float>(mode >> 2), 100.0f));
    if ((mode & 3) == 1 && length % 4 != 0)
        return 0;
    widget.setText(text.empty() ? nullptr : text.data(), length, (mode & 3) == 1, (mode & 3) == 2);
    int feeds = 0;
    for (uint8_t byte : text)
        feeds += byte == '\n' ? 1 : 0;
    int empty = 0;
    for (const UCString& line : widget.getLines())
        empty += line.empty() ? 1 : 0;
    if (empty > feeds + 1)
        std::abort();
    return 0;
}
