// What a watcher of the line store's text hears: every change of lines and breaks, in order,
// and the end of each outermost update. Indexes count in the text as the changes before left
// it. The recovery journal is one.
#pragma once

#include <cstddef>

namespace vel {

class TLineStoreObserver {
 public:
  virtual ~TLineStoreObserver() = default;
  // Line `index` is about to get a new text; it still holds the old one.
  virtual void LineReplacing(int index) = 0;
  virtual void LineReplaced(int index) = 0;
  // Bytes [offset, offset + removed) of line `index` became the `inserted` bytes at offset.
  virtual void LineEdited(int index, std::size_t offset, std::size_t removed,
                          std::size_t inserted) = 0;
  virtual void LinesInserted(int index, int count) = 0;
  // Lines index..index+count-1 are about to go; they still hold their text.
  virtual void LinesRemoving(int index, int count) = 0;
  // The break of lines index..index+count-1 changed (or their places were exchanged).
  virtual void BreaksChanged(int index, int count) = 0;
  // The outermost update ended, or a change came outside any update.
  virtual void ChangesEnded() = 0;
};

}  // namespace vel
