/*
 * Builds EListError's message from the rejected index, e.g. "List index out of bounds (5)".
 */
#include "platform/rtl/Rtl.Exceptions.h"

EListError::EListError(int index) : Exception("List index out of bounds (" + std::to_string(index) + ")") {}
