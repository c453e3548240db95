// The document: an ordered list of byte lines with per-line range state and cached display
// length, announcing every change through events.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"
#include "platform/Strings.h"

namespace vel {

class EVelEditStringList : public Exception {
  using Exception::Exception;
};

enum class TVelLineBreakStyle : std::uint8_t { lbsCrLf = 0, lbsLf = 1, lbsCr = 2 };
using enum TVelLineBreakStyle;

// Per-line flags.
enum TVelStringFlag : std::uint8_t { sfTabsFound = 1, sfNoTabs = 2, sfLengthStale = 4 };

class TVelEditStringList;
using TVelStringListNotify = std::function<void(TVelEditStringList& sender)>;
using TVelStringListLineEvent = std::function<void(int index, std::string_view text)>;
using TVelStringListIndexEvent = std::function<void(int index)>;

class TVelEditStringList : public TStrings {
 public:
  TVelEditStringList();
  ~TVelEditStringList() override;

  // TStrings (0-based indexes).
  int Count() const override;
  std::string_view Get(int index) const override;
  void Put(int index, std::string_view text) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  int Capacity() const override;
  void SetCapacity(int value) override;
  int Add(std::string_view text) override;
  void Insert(int index, std::string_view text) override;
  void Delete(int index) override;
  void Exchange(int index1, int index2) override;
  void Clear() override;
  void LoadFromFile(const std::string& fileName) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToFile(const std::string& fileName) override;
  void SaveToStream(TStream& stream) override;

  // Blocks of lines.
  void RemoveLines(int index, int numLines);
  void InsertEmptyLines(int index, int numLines);

  // Per-line data.
  std::int32_t GetLineRange(int index) const;
  void SetLineRange(int index, std::int32_t value);
  std::string ExpandedLine(int index);
  int LongestLineLength();
  int StoreTabWidth() const { return storeTabWidth_; }
  void SetStoreTabWidth(int width);

  TVelLineBreakStyle LineBreakStyle() const { return lineBreakStyle_; }
  void SetLineBreakStyle(TVelLineBreakStyle style) { lineBreakStyle_ = style; }

  // Introspection of the cached per-line state (tests and the longest-line walk).
  int LongestLineIndex() const { return longestLineIndex_; }
  int DisplayLength(int index) const;  // -1 when to be computed, or out of range
  std::uint8_t Flags(int index) const;  // TVelStringFlag bits; 0 out of range

  TVelStringListNotify OnUpdateBegin;
  TVelStringListNotify OnUpdateEnd;
  TVelStringListLineEvent OnLineAdded;
  TVelStringListNotify OnListCleared;
  TVelStringListIndexEvent OnLineDeleted;
  TVelStringListLineEvent OnLineInserted;
  TVelStringListLineEvent OnLineReplaced;

 protected:
  void SetUpdateState(bool updating) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;  // the record storage lives in the implementation file
  int storeTabWidth_ = 8;
  int longestLineIndex_ = -1;
  TVelLineBreakStyle lineBreakStyle_ = lbsCrLf;
};

}  // namespace vel
