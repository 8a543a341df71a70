/*
 * Builds and runs the modal export dialog that decides between the palette described by `onto` and
 * the image's own colormap. The answer has three states, and the caller turns the empty one into a
 * cancelled save.
 */
#include "gimp_plugin/save_dialog.h"

#include <libgimp/gimp.h>
#include <libgimp/gimpui.h>

namespace gimp_plugin {

std::optional<bool> AskForOwnPalette(const std::string& onto) {
  // GTK must be initialised before the first widget is made.
  gimp_ui_init("file-mat", FALSE);
  GtkWidget* dialog = gimp_export_dialog_new("MAT", "file-mat", nullptr);
  GtkWidget* box = gtk_vbox_new(FALSE, 12);
  gtk_container_set_border_width(GTK_CONTAINER(box), 12);
  gtk_box_pack_start(GTK_BOX(gimp_export_dialog_get_content_area(dialog)), box, TRUE, TRUE, 0);

  const std::string text = "The texture is written on " + onto +
                           ": colours it holds keep their index, any other goes to its nearest "
                           "entry.";
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_misc_set_alignment(GTK_MISC(label), 0.0, 0.5);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);

  GtkWidget* own = gtk_check_button_new_with_mnemonic(
      "Write the image's _colormap as the texture's own palette");
  gtk_box_pack_start(GTK_BOX(box), own, FALSE, FALSE, 0);
  gtk_widget_show_all(dialog);

  // Stays empty for every response but OK, closing the window included. The check button is read
  // before the dialog is destroyed, since it goes with it.
  std::optional<bool> answer;
  if (gimp_dialog_run(GIMP_DIALOG(dialog)) == GTK_RESPONSE_OK) {
    answer = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(own)) != FALSE;
  }
  gtk_widget_destroy(dialog);
  return answer;
}

}  // namespace gimp_plugin
