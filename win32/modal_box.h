#pragma once
// The owner of the library's modal message boxes: the running control's top-level window, and its
// in-place frame told that a modal box is up for as long as it is. Everything here belongs to the
// library's thread.
#include <windows.h>

#include <vector>

namespace vestrano::win32 {

// A control of ours as the owner of the boxes opened while it runs.
class ModalOwner {
 public:
  virtual ~ModalOwner() = default;
  // The top-level window a box opened for the control belongs to, or none.
  virtual HWND modalOwnerWindow() noexcept = 0;
  // Tells the control's in-place frame that a modal box is (no longer) up; false without a frame.
  virtual bool enableFrameModeless(bool enable) noexcept = 0;
};

// The controls whose calls from the host are running, innermost last; control is any key that
// names one control (its address).
void enterControl(const void* control);
void leaveControl(const void* control) noexcept;
void registerModalOwner(const void* control, ModalOwner* owner);
void unregisterModalOwner(const void* control) noexcept;
// The running controls that own modal boxes, innermost first.
std::vector<ModalOwner*> runningModalOwners();

class ModalBox {
 public:
  ModalBox();
  ~ModalBox();
  ModalBox(const ModalBox&) = delete;
  ModalBox& operator=(const ModalBox&) = delete;
  HWND owner() const noexcept { return owner_; }

 private:
  HWND owner_ = nullptr;
  ModalOwner* frame_ = nullptr;
};

}  // namespace vestrano::win32
