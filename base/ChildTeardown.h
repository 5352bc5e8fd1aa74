#pragma once

class QObject;
class QWidget;

// A widget's children are deleted by ~QWidget, after the destructors of the classes built
// on QWidget have run, and the widget's connections are cut later still, by ~QObject. What
// a child does on its way out (a focused child losing the focus, a widget that reports
// from its own destructor) would then reach an owner whose own part is already gone: a
// slot, or a lambda on the owner, would run on a destroyed object. So an owner whose slots
// use its own members (every task page, the windows of the client) calls release() first
// in its destructor, while all of it is whole.
namespace ChildTeardown {

// Cuts every connection from root, or from an object below it, to receiver, also those of
// functors that have receiver for their context.
void disconnectTree(QObject* root, QObject* receiver);

// Ends what owner's children can still do to it: the keyboard focus, when it is on owner
// or below it (in a window of owner's own too), leaves it now, while everything it may
// reach is whole, and then nothing below owner reaches owner any more.
void release(QWidget* owner);

} // namespace ChildTeardown
