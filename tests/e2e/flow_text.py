"""Flow text (flows/README.md) that more than one end-to-end driver plays."""

# A fresh start: the demo teacher types the login in, up to the main menu.
LOGIN = """
launch
expect screen LoginScene within 15
tap key text_account_name
type "teacher01"
return
tap key text_account_password
type "qor2024"
return
tap key btn_login
expect screen MainScene within 90
"""
