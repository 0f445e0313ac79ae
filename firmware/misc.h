// Small shared utilities.
#pragma once
extern const char QuorvantaVersion[];
