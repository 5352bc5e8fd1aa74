#pragma once

#include "dictedit/DictEditTaskWidget.h"
#include "peer/PeerDictEditApp.h"
#include "support/DebugPortPageRig.h"

namespace vutest {

// A dictionary-editor page on the client's debug port with a scripted dictionary program
// at the other end.
struct DictEditPeerRig : DebugPortPageRig<DictEditTaskWidget, PeerDictEditApp, AppTranceiver::DictEditApp>
{
    template<class T> T* find(const char* name) const { return page->findChild<T*>(QLatin1String(name)); }
};

} // namespace vutest
