// The ship count input of the fleet screens.
#pragma once

class FormShipInput {
 public:
};
