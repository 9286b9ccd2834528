/*
 * Turns the bytes of a terminal into keys and applies the keys to a line of code page 437 text.
 * Feed takes one byte at a time and keeps unfinished escape and UTF-8 sequences in the decoder, so
 * a sequence may be split between reads as long as the same decoder gets the bytes in order.
 * ApplyKey then edits the line or reports a key that the caller must act on. DecodeUneditedLine
 * bypasses the keys and converts a whole line at once.
 */
#include "line_editing.h"

#include "cp437.h"

namespace LineEditor {
namespace {

constexpr unsigned char kUnmappable = Cp437::kUnmappable;
// Bounds what is stored, not what is read: further parameter bytes are still swallowed up to the
// final byte.
constexpr std::size_t kMaxSequenceParameters = 16;

Key Character(unsigned char byte) { return Key{KeyCode::kCharacter, byte}; }
Key Command(KeyCode code) { return Key{code, 0}; }

// --- Keys ---------------------------------------------------------------

void FeedControl(unsigned char byte, std::vector<Key>& keys) {
  // CR and LF each give an Enter of their own, and both codes that terminals send for Backspace
  // are taken.
  switch (byte) {
    case '\r':
    case '\n': keys.push_back(Command(KeyCode::kEnter)); break;
    case 0x03: keys.push_back(Command(KeyCode::kBreak)); break;
    case 0x1A:
      keys.push_back(Command(KeyCode::kSuspend));
      break;
    case 0x08:
    case 0x7F: keys.push_back(Command(KeyCode::kBackspace)); break;
    case 0x04: keys.push_back(Command(KeyCode::kDelete)); break;
    case 0x01: keys.push_back(Command(KeyCode::kHome)); break;
    case 0x05: keys.push_back(Command(KeyCode::kEnd)); break;
    case 0x02: keys.push_back(Command(KeyCode::kLeft)); break;
    case 0x06: keys.push_back(Command(KeyCode::kRight)); break;
    case 0x0B: keys.push_back(Command(KeyCode::kDeleteToEnd)); break;
    case 0x15: keys.push_back(Command(KeyCode::kDeleteToStart)); break;
    default: break;  // other control keys do nothing
  }
}

// The final byte of ESC [ ... or ESC O ...: cursor keys in either form,
// and the "ESC [ n ~" keys of VT220 and rxvt.
void FinishSequence(unsigned char final_byte, const std::string& parameters, std::vector<Key>& keys) {
  switch (final_byte) {
    case 'C': keys.push_back(Command(KeyCode::kRight)); return;
    case 'D': keys.push_back(Command(KeyCode::kLeft)); return;
    case 'H': keys.push_back(Command(KeyCode::kHome)); return;
    case 'F': keys.push_back(Command(KeyCode::kEnd)); return;
    case '~': break;
    // Other keys, such as cursor up (A), are swallowed without effect.
    default: return;
  }
  // Drops modifiers: "3;5" gives "3", Delete. Without a semicolon find returns npos and the whole
  // text stays.
  std::string_view number = std::string_view(parameters).substr(0, parameters.find(';'));
  if (number == "1" || number == "7") keys.push_back(Command(KeyCode::kHome));
  if (number == "4" || number == "8") keys.push_back(Command(KeyCode::kEnd));
  if (number == "3") keys.push_back(Command(KeyCode::kDelete));
}

// Returns false when the byte doesn't belong to the sequence, which is then
// dropped; the caller feeds the byte again on its own.
bool FeedEscape(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys) {
  using Escape = KeyDecoder::Escape;
  switch (decoder.escape) {
    case Escape::kEscape:
      if (byte == '[' || byte == 'O') {
        decoder.escape = byte == '[' ? Escape::kCsi : Escape::kSs3;
        // Otherwise an earlier "3" would join a new "1" as "31".
        decoder.parameters.clear();
        return true;
      }
      break;
    case Escape::kCsi:
      if (byte >= 0x20 && byte <= 0x3F) {
        if (decoder.parameters.size() < kMaxSequenceParameters) decoder.parameters += static_cast<char>(byte);
        return true;
      }
      if (byte >= 0x40 && byte <= 0x7E) {
        decoder.escape = Escape::kNone;
        FinishSequence(byte, decoder.parameters, keys);
        return true;
      }
      break;
    case Escape::kSs3:
      if (byte >= 0x40 && byte <= 0x7E) {
        decoder.escape = Escape::kNone;
        FinishSequence(byte, {}, keys);
        return true;
      }
      break;
    case Escape::kNone: break;
  }
  // Cleared before the byte is fed again, so ESC x types an x and a second ESC starts a new
  // sequence.
  decoder.escape = Escape::kNone;
  return false;
}

}  // namespace

void Feed(KeyDecoder& decoder, unsigned char byte, std::vector<Key>& keys) {
  if (decoder.escape != KeyDecoder::Escape::kNone && FeedEscape(decoder, byte, keys)) return;
  if (decoder.utf8 && byte >= 0x80) {
    unsigned char character = 0;
    // Read before FeedUtf8, which clears the count when a sequence breaks.
    bool was_pending = decoder.pending.continuation_left > 0;
    if (!Cp437::FeedUtf8(decoder.pending, byte, character)) return;
    keys.push_back(Character(character));
    // A lead byte that broke off a sequence starts its own.
    if (was_pending && decoder.pending.continuation_left == 0 && (byte & 0xC0) != 0x80) {
      // Goes one level deep, as nothing is pending any more: \xC3\xC3\xBC gives "?" and then u
      // umlaut.
      Feed(decoder, byte, keys);
    }
    return;
  }
  // A byte below 0x80 cuts a character short, so its "?" must come before the key of the byte
  // itself.
  if (Cp437::AbandonUtf8(decoder.pending)) keys.push_back(Character(kUnmappable));
  if (byte == 0x1B) {
    decoder.escape = KeyDecoder::Escape::kEscape;
  } else if (byte < 0x20 || byte == 0x7F) {
    FeedControl(byte, keys);
  } else {
    // Without UTF-8, bytes from 0x80 up also arrive here and stand for themselves.
    keys.push_back(Character(byte));
  }
}

EditOutcome ApplyKey(EditLine& line, const Key& key) {
  // The cursor must lie between 0 and the text's length, both included; insert and erase throw
  // past the end. Each case below keeps it there.
  std::string& text = line.text;
  std::size_t& cursor = line.cursor;
  switch (key.code) {
    case KeyCode::kCharacter:
      // A full line keeps its text and cursor.
      if (text.size() >= kMaxLineLength) return EditOutcome::kRefused;
      text.insert(cursor, 1, static_cast<char>(key.character));
      ++cursor;
      break;
    case KeyCode::kEnter: return EditOutcome::kEnter;
    case KeyCode::kBreak: return EditOutcome::kBreak;
    case KeyCode::kSuspend:
      return EditOutcome::kSuspend;
    case KeyCode::kBackspace:
      // The cursor moves first: at 3 in "abcd" it becomes 2 and the c goes.
      if (cursor > 0) text.erase(--cursor, 1);
      break;
    case KeyCode::kDelete:
      if (cursor < text.size()) text.erase(cursor, 1);
      break;
    case KeyCode::kLeft:
      if (cursor > 0) --cursor;
      break;
    case KeyCode::kRight:
      if (cursor < text.size()) ++cursor;
      break;
    case KeyCode::kHome: cursor = 0; break;
    case KeyCode::kEnd: cursor = text.size(); break;
    case KeyCode::kDeleteToStart:
      // Must come before the cursor is reset, or nothing would be erased.
      text.erase(0, cursor);
      cursor = 0;
      break;
    case KeyCode::kDeleteToEnd: text.erase(cursor); break;
  }
  // Also returned when nothing changed, as for Left at the start.
  return EditOutcome::kEdited;
}

std::string DecodeUneditedLine(std::string_view bytes, bool utf8) {
  std::string text;
  if (utf8) {
    text = Cp437::FromUtf8(bytes);
  } else {
    for (char c : bytes) {
      if (c != 0) text += c;  // NUL bytes are dropped, as in every text file
    }
  }
  // Cut after the conversion, so the limit counts characters, one byte each, and not UTF-8 bytes.
  // Here the excess is dropped, where ApplyKey refuses it.
  if (text.size() > kMaxLineLength) text.resize(kMaxLineLength);
  return text;
}

}  // namespace LineEditor
