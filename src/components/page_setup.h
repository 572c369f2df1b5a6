#pragma once

class QString;
class QWidget;

// What every onboarding page of steps three and four is: white, its own locale en_US, and named.
void ekycSetUpPage(QWidget* page, const QString& objectName);

// A tap on an empty area of `area` takes the keyboard focus away from the field inside it that
// has it, as a tap outside a field does on the phone.
void ekycClearFocusOnTap(QWidget* area);

// A scrolling page body without a scroll bar (as on the phone; the wheel still scrolls) added
// to `pageLayout`; returns the content widget, named `objectName`, whose empty area takes the
// keyboard focus away.
class QBoxLayout;
QWidget* ekycScrollingContent(QWidget* page, QBoxLayout* pageLayout, const QString& objectName);
