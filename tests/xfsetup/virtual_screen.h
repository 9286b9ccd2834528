// A small model of a VT100-style terminal screen, enough to see what the
// line editor leaves on screen: printable UTF-8 characters with automatic
// wrap (the cursor waits in the last column until the next character), CR,
// LF with scrolling, and the cursor and erase sequences (CSI A B C D H J K).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VirtualScreen {
  VirtualScreen(int width, int height) : columns(width), rows(height), cells(static_cast<std::size_t>(height), Row()) {}

  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      if (byte == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
        Csi(bytes.substr(i + 2, end - i - 2), end < bytes.size() ? bytes[end] : '\0');
        i = end + 1;
      } else if (byte == '\r') {
        column = 0;
        pending_wrap = false;
        ++i;
      } else if (byte == '\n') {
        LineFeed();
        ++i;
      } else if (byte < 0x20) {
        ++i;  // BEL and the like show nothing
      } else {
        std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
        Put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  // A row's text without its trailing blanks.
  std::string Text(int index) const {
    std::string text;
    for (const auto& cell : cells[static_cast<std::size_t>(index)]) text += cell.empty() ? " " : cell;
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // The rows from the top to the last one with any text.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (int index = 0; index < rows; ++index) lines.push_back(Text(index));
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
  }

  int columns;
  int rows;
  int row = 0;
  int column = 0;
  bool pending_wrap = false;

 private:
  using Cells = std::vector<std::string>;
  Cells Row() const { return Cells(static_cast<std::size_t>(columns)); }
  std::vector<Cells> cells;

  void LineFeed() {
    pending_wrap = false;
    if (row + 1 < rows) {
      ++row;
      return;
    }
    cells.erase(cells.begin());
    cells.push_back(Row());
  }

  void Put(std::string glyph) {
    if (pending_wrap) {
      column = 0;
      LineFeed();
    }
    cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(glyph);
    if (column + 1 < columns) {
      ++column;
    } else {
      pending_wrap = true;
    }
  }

  void Erase(int from_row, int from_column, int to_row) {
    for (int r = from_row; r <= to_row; ++r) {
      for (int c = r == from_row ? from_column : 0; c < columns; ++c) {
        cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].clear();
      }
    }
  }

  void Csi(std::string_view parameters, char final_byte) {
    int n = parameters.empty() ? 0 : std::stoi(std::string(parameters));
    int count = n == 0 ? 1 : n;
    pending_wrap = false;
    switch (final_byte) {
      case 'A': row = row - count < 0 ? 0 : row - count; break;
      case 'B': row = row + count >= rows ? rows - 1 : row + count; break;
      case 'C': column = column + count >= columns ? columns - 1 : column + count; break;
      case 'D': column = column - count < 0 ? 0 : column - count; break;
      case 'H': row = column = 0; break;
      case 'J': n == 2 ? Erase(0, 0, rows - 1) : Erase(row, column, rows - 1); break;
      case 'K': Erase(row, column, row); break;
      default: break;
    }
  }
};
