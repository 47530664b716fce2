// The 80x25 (or 40x25) text screen as a teletype writes it: characters at the
// cursor, CR, LF, BS, BEL, wrap at the right edge, scroll at the bottom.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class TextConsole {
public:
    static constexpr std::uint8_t kAttribute = 0x07;  // light grey on black

    explicit TextConsole(int columns = 80, int rows = 25) { reset(columns, rows); }
    // A mode set: blank screen, cursor home.
    void reset(int columns, int rows);
    void write(std::string_view bytes);  // "\n" is a newline (CR LF)

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    int cursor_column() const { return column_; }
    int cursor_row() const { return row_; }
    const std::uint16_t* cells() const { return cells_.data(); }
    char char_at(int column, int row) const {
        return static_cast<char>(cells_[static_cast<std::size_t>(row) * columns_ + column] & 0xFF);
    }
    // Row as text with trailing blanks removed.
    std::string row_text(int row) const;

private:
    void put(std::uint8_t ch);
    void newline();

    int columns_ = 80, rows_ = 25;
    int column_ = 0, row_ = 0;
    std::vector<std::uint16_t> cells_;
};

// A row of text cells (the character in each low byte) as text, trailing
// blanks removed.
std::string row_text(const std::uint16_t* cells, int columns, int row);

}  // namespace platform
