// The unloading screen of a fleet's cargo.
#pragma once

class FormUnload {
 public:
};
