#include "production/Stamps.h"
namespace kestrin {}
