// The armies the player may join; so far the records it shows.
#pragma once

#include "client/cvn/game/session/ScreenState.h"
#include "include/common/SocialRecords.h"

class FormJoinArmy : public RecordListScreen<ArmyRecord> {};
