// The string-list base (TStrings) with update counting, and a plain list (TStringList).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class TStream;

constexpr char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
// Whether a and b are the same bytes, ASCII letters compared without case (SQL's names).
constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Lines are byte strings. A view returned by Get stays valid until the list changes.
class TStrings {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;
  virtual ~TStrings() = default;

  virtual int Count() const = 0;
  virtual std::string_view Get(int index) const = 0;
  virtual void Put(int index, std::string_view text) = 0;
  virtual void* GetObject(int index) const = 0;
  virtual void PutObject(int index, void* object) = 0;
  virtual int Capacity() const { return Count(); }
  virtual void SetCapacity(int) {}
  virtual int Add(std::string_view text);
  virtual void Insert(int index, std::string_view text) = 0;
  virtual void Delete(int index) = 0;
  virtual void Exchange(int index1, int index2);
  virtual void Clear() = 0;

  virtual void LoadFromFile(const std::string& fileName);
  virtual void LoadFromStream(TStream& stream);
  virtual void SaveToFile(const std::string& fileName);
  virtual void SaveToStream(TStream& stream);

  // Replaces the lines by those of `source`, inside one update.
  virtual void Assign(const TStrings& source);
  void AddStrings(const TStrings& source);

  std::string operator[](int index) const { return std::string(Get(index)); }
  // All lines, each followed by CR LF.
  std::string Text() const;
  // Replaces the lines by `text` split at CR, LF or CR LF.
  void SetText(std::string_view text);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

 protected:
  // Called with true when the update count goes from 0 to 1, with false when it returns to 0.
  virtual void SetUpdateState(bool) {}

 private:
  int updateCount_ = 0;
};

// Brackets a scope in BeginUpdate/EndUpdate, also when an exception passes.
class TUpdateGuard {
 public:
  explicit TUpdateGuard(TStrings& strings) : strings_(strings) { strings_.BeginUpdate(); }
  ~TUpdateGuard() { strings_.EndUpdate(); }
  TUpdateGuard(const TUpdateGuard&) = delete;
  TUpdateGuard& operator=(const TUpdateGuard&) = delete;

 private:
  TStrings& strings_;
};

class TStringList : public TStrings {
 public:
  int Count() const override { return int(items_.size()); }
  std::string_view Get(int index) const override;
  void Put(int index, std::string_view text) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  void Insert(int index, std::string_view text) override;
  void Delete(int index) override;
  void Clear() override { items_.clear(); }

 private:
  void CheckIndex(int index, int limit) const;
  std::vector<std::pair<std::string, void*>> items_;
};

}  // namespace vel
