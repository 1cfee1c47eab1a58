// The operating-system layer under the connector, the plug-in and the loading window.
#pragma once
