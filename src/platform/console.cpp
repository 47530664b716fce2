/*
 * Turns a stream of bytes into a grid of character and attribute cells. write() handles the
 * control bytes and sends the rest to put(), which advances the cursor and calls newline() at the
 * right edge. The cursor thus stays inside the grid between calls, and put() stores without a
 * bounds check.
 */
#include "platform/console.h"

#include <algorithm>

namespace platform {

void TextConsole::reset(int columns, int rows) {
    columns_ = columns;
    rows_ = rows;
    column_ = row_ = 0;
    cells_.assign(static_cast<std::size_t>(columns) * rows, static_cast<std::uint16_t>(' ' | kAttribute << 8));
}

void TextConsole::write(std::string_view bytes) {
    for (char c : bytes) {
        auto ch = static_cast<std::uint8_t>(c);
        switch (ch) {
            case '\n':
                column_ = 0;
                newline();
                break;  // the C library writes CR LF
            case '\r': column_ = 0; break;
            case '\b':
                if (column_ > 0) --column_;
                break;
            case 7: break;  // the bell sounds; nothing is shown
            default: put(ch); break;
        }
    }
}

void TextConsole::put(std::uint8_t ch) {
    cells_[static_cast<std::size_t>(row_) * columns_ + column_] = static_cast<std::uint16_t>(ch | kAttribute << 8);
    if (++column_ == columns_) {
        column_ = 0;
        newline();
    }
}

void TextConsole::newline() {
    if (row_ + 1 < rows_) {
        ++row_;
        return;
    }
    // On the bottom row the cursor stays and the text moves: with 25 rows, rows 1 to 24 land on 0
    // to 23.
    std::copy(cells_.begin() + columns_, cells_.end(), cells_.begin());
    std::fill(cells_.end() - columns_, cells_.end(), static_cast<std::uint16_t>(' ' | kAttribute << 8));
}

std::string TextConsole::row_text(int row) const {
    return platform::row_text(cells_.data(), columns_, row);
}

std::string row_text(const std::uint16_t* cells, int columns, int row) {
    std::string text;
    for (int c = 0; c < columns; ++c)
        text += static_cast<char>(cells[static_cast<std::size_t>(row) * columns + c] & 0xFF);
    // For a blank row, npos + 1 wraps to 0 and everything is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace platform
