// The form toolkit: everything a window of the system includes.
#pragma once

#include "platform/ui/application.h"
#include "platform/ui/component.h"
#include "platform/ui/containers.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/marks.h"
#include "platform/ui/menus.h"
#include "platform/ui/picture_editor.h"
#include "platform/ui/progress.h"
#include "platform/ui/ui_types.h"
