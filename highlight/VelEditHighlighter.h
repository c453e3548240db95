// The language-independent highlighter: token attributes, the scanning protocol, the
// attribute list and change notification.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/MethodChain.h"
#include "platform/Colors.h"
#include "platform/Exceptions.h"
#include "platform/Font.h"

namespace vel {

// The state a highlighter leaves after a line and needs back before the next one.
using TRangeState = std::intptr_t;

using TCharSet = std::bitset<256>;

class TVelHighlighterAttributes;
using TAttributeNotify = std::function<void(TVelHighlighterAttributes& sender)>;

class TVelHighlighterAttributes {
 public:
  explicit TVelHighlighterAttributes(std::string name);
  virtual ~TVelHighlighterAttributes() = default;
  TVelHighlighterAttributes(const TVelHighlighterAttributes&) = delete;
  TVelHighlighterAttributes& operator=(const TVelHighlighterAttributes&) = delete;

  const std::string& Name() const { return name_; }
  TColor Background() const { return background_; }
  void SetBackground(TColor value);
  TColor Foreground() const { return foreground_; }
  void SetForeground(TColor value);
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles value);

  // Whether a stored description must write the value (it differs from the default).
  bool IsBackgroundStored() const { return background_ != backgroundDefault_; }
  bool IsForegroundStored() const { return foreground_ != foregroundDefault_; }
  bool IsStyleStored() const { return style_ != styleDefault_; }

  // Copies name, colours and style; notifies once when a value changed.
  virtual void Assign(const TVelHighlighterAttributes& source);
  virtual void NotifyChanged();

  TAttributeNotify OnChange;

 private:
  friend class TVelCustomHighlighter;
  std::string name_;
  TColor background_ = clNone;
  TColor foreground_ = clNone;
  TFontStyles style_ = 0;
  TColor backgroundDefault_ = clNone;
  TColor foregroundDefault_ = clNone;
  TFontStyles styleDefault_ = 0;
};

// Standard attribute roles.
enum TStandardAttribute : int {
  saComment = 0, saIdentifier = 1, saKeyword = 2, saString = 3, saWhitespace = 4, saSymbol = 5
};

// The default word-break characters: ! " ' ( ) * + , - . / : ; = ? [ \ ] ^ { | }
TCharSet DefaultWordBreakChars();

class TVelCustomHighlighter {
 public:
  TVelCustomHighlighter();
  virtual ~TVelCustomHighlighter();
  TVelCustomHighlighter(const TVelCustomHighlighter&) = delete;
  TVelCustomHighlighter& operator=(const TVelCustomHighlighter&) = delete;

  // Attributes, sorted by name ignoring case.
  virtual int AttributeCount() const;
  virtual TVelHighlighterAttributes* Attribute(int index) const;
  virtual TVelHighlighterAttributes* StandardAttribute(int role) const = 0;

  virtual std::string DefaultFilter() const { return defaultFilter_; }
  virtual void SetDefaultFilter(const std::string& value) { defaultFilter_ = value; }
  virtual TCharSet IdentifierChars() const;
  const TCharSet& WordBreakChars() const { return wordBreakChars_; }
  virtual void SetWordBreakChars(const TCharSet& value) { wordBreakChars_ = value; }
  virtual std::string SampleSource() const { return {}; }
  virtual void SetSampleSource(const std::string&) {}
  virtual std::string LanguageName() const { return "<Unknown>"; }

  // The scanning protocol. StartLine keeps a view of the text: the caller keeps it alive and
  // unchanged until it has read the line's last token.
  virtual bool AtLineEnd() const = 0;
  virtual TRangeState CurrentRange() const { return 0; }
  virtual std::string_view TokenText() const = 0;
  virtual TVelHighlighterAttributes* TokenAttribute() const = 0;
  virtual int TokenKind() const = 0;
  virtual int TokenStart() const = 0;
  virtual bool IsKeyword(std::string_view) const { return false; }
  virtual void NextToken() = 0;
  virtual void StartLine(std::string_view text, int lineIndex) = 0;
  virtual void RestoreRange(TRangeState) {}
  // Starts at byte `start` of `text`, a token's first byte in a scan of the same text from its
  // start, with the state there restored; false for a scanner that only starts at the start.
  virtual bool StartLineAt(std::string_view, int, std::size_t) { return false; }
  virtual void ClearRange() {}
  // Whether a line that ends in `range` ends inside a literal that goes on to the next line
  // (a string): blanks there are text, not layout.
  virtual bool IsLiteralRange(TRangeState) const { return false; }
  void ScanToLineEnd();

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);

  // Change notification to every hooked editor.
  void HookChange(const TVelNotifyMethod& handler);
  void UnhookChange(const TVelNotifyMethod& handler);
  void NotifyChange();

  // Calls `onFree` once when this highlighter is destroyed, so that a client holding a pointer
  // to it can drop that pointer. A second call for the same client replaces the callback.
  void AddFreeNotification(const void* client, std::function<void()> onFree);
  void RemoveFreeNotification(const void* client);

  // Copies attribute values by name, word-break characters, filter and Enabled.
  virtual void Assign(const TVelCustomHighlighter& source);

 protected:
  // Whether `source` is of this highlighter's class or derived from it (Assign then takes its
  // sample source). The base compares exact classes; a class with subclasses overrides this
  // with a dynamic_cast to itself.
  virtual bool IsOfThisClass(const TVelCustomHighlighter& source) const;

  // Adds an attribute; a name already present raises the list's duplicate error.
  TVelHighlighterAttributes* AddAttribute(std::unique_ptr<TVelHighlighterAttributes> attribute);
  // Installs `handler` on every attribute and records the current values as defaults.
  void SetAttributesOnChange(const TAttributeNotify& handler);

 private:
  std::vector<std::unique_ptr<TVelHighlighterAttributes>> attributes_;  // sorted by name
  std::unique_ptr<TVelNotifyEventChain> changeChain_;
  bool enabled_ = true;
  TCharSet wordBreakChars_;
  std::string defaultFilter_;
  std::vector<std::pair<const void*, std::function<void()>>> freeNotifications_;
};

// The process-wide list of highlighter classes. Nothing reads it; highlighters register
// themselves at start-up.
using THighlighterFactory = std::unique_ptr<TVelCustomHighlighter> (*)();

struct TVelHighlighterClass {
  std::string Name;
  THighlighterFactory Create = nullptr;
};

class TVelHighlighterList {
 public:
  int Count() const { return int(classes_.size()); }
  const TVelHighlighterClass& operator[](int index) const { return classes_.at(index); }
  int IndexOf(std::string_view className) const;
  // Adds the class unless a class of that name is already listed.
  void Add(std::string_view className, THighlighterFactory create);

 private:
  std::vector<TVelHighlighterClass> classes_;
};

TVelHighlighterList& HighlighterList();
void RegisterHighlighterClass(std::string_view className, THighlighterFactory create);

}  // namespace vel
