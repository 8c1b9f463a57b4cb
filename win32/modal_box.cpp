/*
 * Finds out which control a message box belongs to by matching two static lists: the calls now
 * running and the owners registered per control. ModalBox uses the match when it is built and
 * undoes its effect on the frame when it goes.
 */
#include "win32/modal_box.h"

#include <utility>

namespace vestrano::win32 {

namespace {

std::vector<const void*>& entered() {
  static std::vector<const void*> all;
  return all;
}
std::vector<std::pair<const void*, ModalOwner*>>& owners() {
  static std::vector<std::pair<const void*, ModalOwner*>> all;
  return all;
}

}  // namespace

void enterControl(const void* control) { entered().push_back(control); }

void leaveControl(const void* control) noexcept {
  auto& all = entered();
  for (auto it = all.rbegin(); it != all.rend(); ++it)
    if (*it == control) {
      // Removes the innermost entry, since a control is listed once per nested call: leaving A in
      // [A, B, A] gives [A, B]. The base of a reverse iterator lies one past its element, hence
      // std::next.
      all.erase(std::next(it).base());
      return;
    }
}

void registerModalOwner(const void* control, ModalOwner* owner) { owners().push_back({control, owner}); }

void unregisterModalOwner(const void* control) noexcept {
  auto& all = owners();
  for (auto it = all.begin(); it != all.end(); ++it)
    if (it->first == control) {
      all.erase(it);
      return;
    }
}

std::vector<ModalOwner*> runningModalOwners() {
  std::vector<ModalOwner*> out;
  const auto& running = entered();
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    for (const auto& [control, owner] : owners())
      if (control == *it) out.push_back(owner);
  return out;
}

ModalBox::ModalBox() {
  // The innermost control's window; the frame of the innermost control that has one.
  for (ModalOwner* o : runningModalOwners()) {
    if (!owner_) owner_ = o->modalOwnerWindow();
    // Once a frame is found no other is told, so the destructor has exactly one to re-enable.
    if (!frame_ && o->enableFrameModeless(false)) frame_ = o;
  }
  if (!owner_) owner_ = GetActiveWindow();
}

ModalBox::~ModalBox() {
  if (frame_) frame_->enableFrameModeless(true);
}

}  // namespace vestrano::win32
