# The libraries Parcelor is built from, and the only ones it may link: the shell, framework, strings,
# system, files, resource database and events (with the numerics and resource types below them), the
# game family's common library and the installer's font styles, the image library, the Direct3D
# emulation, the graphics device and resources, the blitters, 2D drawing and fonts, the window system,
# the four set-up functions shared with the editor, and the installer's own libraries. scripts/lint
# refuses a target that links the installer together with a library outside this list, and an include
# of such a library from a library of the list.
set(VX_PARCELOR_LIBRARIES
    vx_host
    vx_shell
    vx_framework
    vx_text
    vx_system
    vx_files
    vx_resdb
    vx_event
    vx_numerics
    vx_restypes
    vx_family_common
    vx_family_common_ui
    vx_family_fontstyle
    vx_imagelib
    vx_d3demu
    vx_graphics_device
    vx_graphics_resources
    vx_draw_blitters
    vx_draw
    vx_draw_fonts
    vx_draw2d
    vx_ui_core
    vx_ui_library
    vx_ui_tools
    vx_ui_controls
    vx_ui_views
    vx_ui_scripts
    vx_app_core_setup
    vx_installer
    vx_installer_tools)
