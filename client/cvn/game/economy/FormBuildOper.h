// The building operations panel of the planet view.
#pragma once

class FormBuildOper {
 public:
};
