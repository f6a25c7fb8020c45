// "hillside": an outdoor motocross track on a rolling hillside.
#pragma once
#include "course_description.h"

CourseDescription hillside_description();
