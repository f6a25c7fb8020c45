// "stadium": a supercross-style layout on groomed hardpack inside a walled
// arena with grandstands and floodlights, raced at dusk.
#pragma once
#include "course_description.h"

CourseDescription stadium_description();
