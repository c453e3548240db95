// Settings an editing command changes for its own duration and puts back on the way out,
// also when the command throws.
#pragma once

#include "text/VelEditTypes.h"

namespace vel {

// Switches eoScrollPastEol on for one command, so the caret may stand past the new text.
class TScrollPastEolScope {
 public:
  explicit TScrollPastEolScope(TVelEditorOptions& options) : options_(options), saved_(options) {
    options_.Include(eoScrollPastEol);
  }
  ~TScrollPastEolScope() { options_ = saved_; }
  TScrollPastEolScope(const TScrollPastEolScope&) = delete;
  TScrollPastEolScope& operator=(const TScrollPastEolScope&) = delete;

 private:
  TVelEditorOptions& options_;
  TVelEditorOptions saved_;
};

// Sets the selection mode (normal unless told) for one command.
class TSelectionModeScope {
 public:
  explicit TSelectionModeScope(TVelSelectionMode& mode, TVelSelectionMode during = smNormal)
      : mode_(mode), saved_(mode) {
    mode_ = during;
  }
  ~TSelectionModeScope() { mode_ = saved_; }
  TSelectionModeScope(const TSelectionModeScope&) = delete;
  TSelectionModeScope& operator=(const TSelectionModeScope&) = delete;

 private:
  TVelSelectionMode& mode_;
  TVelSelectionMode saved_;
};

}  // namespace vel
