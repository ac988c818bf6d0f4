// The type information of the component, built in code: the library, the interface
// IPNXAuthen with its sixteen methods (dispatch ids, argument names, help texts) and the
// class CPNXAuthen.
#pragma once

#include "platform/pxcom/TypeInfo.h"

extern const pxcom::TypeLibDesc kPNXClientComLib;
extern const pxcom::InterfaceDesc kIPNXAuthenDesc;
extern const pxcom::ClassDesc kCPNXAuthenDesc;
