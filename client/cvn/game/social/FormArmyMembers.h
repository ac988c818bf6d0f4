// The army's member list; so far the records it shows.
#pragma once

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormArmyMembers : public RecordListScreen<MemberRecord> {};
