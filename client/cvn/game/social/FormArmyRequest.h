// The army's join requests; so far the records it shows.
#pragma once

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormArmyRequest : public RecordListScreen<MemberRecord> {};
