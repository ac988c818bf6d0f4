// The nation's member list; so far the records it shows.
#pragma once

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormMembers : public RecordListScreen<MemberRecord> {};
