#pragma once

#include <functional>

class QWidget;

// The module's way out to the host, for every screen that can be the first of its page stack
// (the flow's pages a host may open first, the host captures): the close request and the
// system back action that leads to it. Step one has its own, which also tells the splash.
namespace CloseRequest {

// No field keeps the keyboard focus (and no keyboard stays open).
void takeFocusFromFields();

// Takes the focus from any field and runs `afterUnfocus`; then, on iOS, sends "close" with
// {"data": "EKyc Closing"} on channel "close" and closes the module's window on the reply
// "true"; elsewhere closes the window at once. Then `page` is replaced by the splash "/" through
// the answer guard (on the person's return when another page covers it; never once it is gone,
// when `done` gets false). On iOS an error answer or no handler on the host side ends the
// request there: the module stays where it is and `done` gets false; otherwise `done` gets true
// once the page has been replaced.
void run(QWidget* page, std::function<void()> afterUnfocus = {}, std::function<void(bool left)> done = {});

// The system back action on `page`: logs "ON WILL POP" and starts `onBackPressed` without
// waiting for it; the page leaves through that. False while the page is not on the page stack
// yet (call again once it is shown).
bool handleSystemBack(QWidget* page, std::function<void()> onBackPressed);

// The system back action on `page` as the toolkit's default has it: with pages below, the top
// one closes; as the only page of the stack it leaves the flow, through `leave`, started on a
// turn of its own. False while the page is not on the page stack yet.
bool leaveOnSystemBackWhenAlone(QWidget* page, std::function<void()> leave);

}  // namespace CloseRequest
